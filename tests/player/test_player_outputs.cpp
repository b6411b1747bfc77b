// Where vdraprint's stream goes: a regular target is replaced only by a
// whole stream, under a temporary name of the job's own; a device, a FIFO or
// the standard output is written directly; nothing is followed through a
// link, no folder is made, and a failed job leaves no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player_process.h"
#include "temp_dir.h"

namespace {

using playertest::Names;
using playertest::PlayerOptions;
using playertest::PlayerRun;
using playertest::ReadFile;
using playertest::RunPlayer;
using playertest::WriteFile;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

PlayerOptions Demo(const std::string& output, std::vector<std::string> extra = {}) {
    PlayerOptions options;
    options.arguments = {"--driver", "vdra5a", "-o", output};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    return options;
}

// What the demo job prints, from a plain run into a new file.
const std::string& DemoBytes() {
    static const std::string bytes = [] {
        standintest::TempDir dir;
        const fs::path out = dir.path() / "reference.prn";
        const PlayerRun run = RunPlayer(Demo(out.string()));
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadFile(out);
    }();
    return bytes;
}

struct Target {
    const char* name;
    // Makes the target in the folder and gives the options of the run.
    std::function<PlayerOptions(const fs::path& folder)> make;
    int status;
    // Checks the folder and the run afterwards.
    std::function<void(const fs::path& folder, const PlayerRun& run)> check;
};

void ExpectOnly(const fs::path& folder, const std::vector<std::string>& names) {
    EXPECT_EQ(Names(folder), names) << "what the folder holds afterwards";
}

const Target kTargets[] = {
    {"NewRegularFile", [](const fs::path& folder) { return Demo((folder / "out.prn").string()); }, 0,
     [](const fs::path& folder, const PlayerRun&) {
         EXPECT_EQ(ReadFile(folder / "out.prn"), DemoBytes());
         ExpectOnly(folder, {"out.prn"});
         struct stat st {};
         ASSERT_EQ(stat((folder / "out.prn").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0644u) << "0666 less the umask 022";
     }},
    {"ModeFollowsTheUmask",
     [](const fs::path& folder) {
         PlayerOptions options = Demo((folder / "out.prn").string());
         options.umask = 027;
         return options;
     },
     0,
     [](const fs::path& folder, const PlayerRun&) {
         struct stat st {};
         ASSERT_EQ(stat((folder / "out.prn").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0640u);
     }},
    {"ExistingFileReplacedWhole",
     [](const fs::path& folder) {
         WriteFile(folder / "out.prn", std::string(100000, 'x'));
         return Demo((folder / "out.prn").string());
     },
     0,
     [](const fs::path& folder, const PlayerRun&) {
         EXPECT_EQ(ReadFile(folder / "out.prn"), DemoBytes());
         ExpectOnly(folder, {"out.prn"});
     }},
    {"ExistingFileKeptWhenTheJobFails",
     [](const fs::path& folder) {
         WriteFile(folder / "out.prn", "KEEP");
         // The driver refuses the document, whose reverse order has no
         // temporary folder for its page store: the job fails.
         PlayerOptions options = Demo((folder / "out.prn").string(), {"--set", "bReversePrint=1"});
         const std::string missing = (folder / "missing" / "none").string();
         options.environment = {{"TMP", missing}, {"TEMP", missing}};
         return options;
     },
     1,
     [](const fs::path& folder, const PlayerRun& run) {
         EXPECT_EQ(ReadFile(folder / "out.prn"), "KEEP");
         ExpectOnly(folder, {"out.prn"});
         EXPECT_TRUE(run.OneLine()) << run.err;
     }},
    {"SymlinkAtTheTargetIsReplacedNotFollowed",
     [](const fs::path& folder) {
         WriteFile(folder / "victim", "VICTIM");
         fs::create_symlink(folder / "victim", folder / "out.prn");
         return Demo((folder / "out.prn").string());
     },
     0,
     [](const fs::path& folder, const PlayerRun&) {
         EXPECT_EQ(ReadFile(folder / "victim"), "VICTIM");
         EXPECT_FALSE(fs::is_symlink(folder / "out.prn"));
         EXPECT_EQ(ReadFile(folder / "out.prn"), DemoBytes());
         ExpectOnly(folder, {"out.prn", "victim"});
     }},
    {"SymlinkAndFileAtTheOldTemporaryNameStay",
     [](const fs::path& folder) {
         WriteFile(folder / "victim", "VICTIM");
         fs::create_symlink(folder / "victim", folder / "out.prn.partial");
         WriteFile(folder / "mine.prn.partial", "MINE");
         return Demo((folder / "out.prn").string());
     },
     0,
     [](const fs::path& folder, const PlayerRun&) {
         EXPECT_EQ(ReadFile(folder / "victim"), "VICTIM");
         EXPECT_TRUE(fs::is_symlink(folder / "out.prn.partial"));
         EXPECT_EQ(ReadFile(folder / "mine.prn.partial"), "MINE");
         EXPECT_EQ(ReadFile(folder / "out.prn"), DemoBytes());
         ExpectOnly(folder, {"mine.prn.partial", "out.prn", "out.prn.partial", "victim"});
     }},
    {"DeviceWrittenDirectly", [](const fs::path&) { return Demo("/dev/null"); }, 0,
     [](const fs::path& folder, const PlayerRun&) {
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
         ExpectOnly(folder, {});
     }},
    {"StandardOutputByDash", [](const fs::path&) { return Demo("-"); }, 0,
     [](const fs::path& folder, const PlayerRun& run) {
         EXPECT_EQ(run.out, DemoBytes());
         EXPECT_NE(run.err.find("written to the standard output"), std::string::npos) << run.err;
         ExpectOnly(folder, {});
     }},
    {"StandardOutputByItsDevice", [](const fs::path&) { return Demo("/dev/stdout"); }, 0,
     [](const fs::path& folder, const PlayerRun& run) {
         EXPECT_EQ(run.out, DemoBytes());
         ExpectOnly(folder, {});
     }},
    {"MissingFolderIsNotMade", [](const fs::path& folder) { return Demo((folder / "missing" / "out.prn").string()); },
     1,
     [](const fs::path& folder, const PlayerRun& run) {
         ExpectOnly(folder, {});
         EXPECT_NE(run.err.find("does not exist"), std::string::npos) << run.err;
         EXPECT_TRUE(run.OneLine()) << run.err;
     }},
    {"FolderAsTarget",
     [](const fs::path& folder) {
         fs::create_directory(folder / "out.prn");
         return Demo((folder / "out.prn").string());
     },
     1,
     [](const fs::path& folder, const PlayerRun& run) {
         EXPECT_TRUE(fs::is_directory(folder / "out.prn"));
         ExpectOnly(folder, {"out.prn"});
         EXPECT_NE(run.err.find("is a folder"), std::string::npos) << run.err;
     }},
    {"ReadOnlyFolder",
     [](const fs::path& folder) {
         // Root writes anywhere: the job runs as nobody then.
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         PlayerOptions options = Demo((folder / "out.prn").string());
         if (geteuid() == 0) {
             options.user = kNobody;
         }
         return options;
     },
     1,
     [](const fs::path& folder, const PlayerRun& run) {
         ExpectOnly(folder, {});
         EXPECT_NE(run.err.find("cannot create a file in"), std::string::npos) << run.err;
         EXPECT_TRUE(run.OneLine()) << run.err;
         fs::permissions(folder, fs::perms::owner_all);
     }},
    {"FullDiskKeepsTheOldFile",
     [](const fs::path& folder) {
         WriteFile(folder / "out.prn", "KEEP");
         PlayerOptions options = Demo((folder / "out.prn").string());
         options.fileSizeLimit = 1000;
         return options;
     },
     1,
     [](const fs::path& folder, const PlayerRun& run) {
         EXPECT_EQ(ReadFile(folder / "out.prn"), "KEEP");
         ExpectOnly(folder, {"out.prn"});
         EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
         EXPECT_TRUE(run.OneLine()) << run.err;
     }},
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

class OutputTarget : public ::testing::TestWithParam<Target> {};

TEST_P(OutputTarget, GetsTheWholeStreamOrNothing) {
    const Target& c = GetParam();
    ASSERT_FALSE(DemoBytes().empty());
    standintest::TempDir dir;
    // Traversable by the other user of the read-only case.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path folder = dir.path() / "folder";
    fs::create_directory(folder);
    const PlayerRun run = RunPlayer(c.make(folder));
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, c.status) << run.err;
    c.check(folder, run);
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& p) { return std::string(p.param.name); });

// A FIFO gets the stream as it comes and stays a FIFO.
TEST(OutputTargets, FifoWrittenDirectly) {
    standintest::TempDir dir;
    const fs::path fifo = dir.path() / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(fifo); });
    const PlayerRun run = RunPlayer(Demo(fifo.string()));
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(received, DemoBytes());
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"printer"});
}

// The standard output by its name is written through the stream itself,
// also when it leads to a regular file (here opened for appending): the name
// is never replaced by a file.
TEST(OutputTargets, StandardOutputByNameLeadingToAFile) {
    standintest::TempDir dir;
    const fs::path file = dir.path() / "redirected.prn";
    WriteFile(file, "HEAD");
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int err[2];
    int out[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    close(out[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        playertest::ExecPlayer(Demo("/dev/stdout"), fd, err[1]);
    }
    close(fd);
    close(err[1]);
    const PlayerRun run = playertest::Collect(pid, out[0], err[0], 120, [](const std::string&) {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(file), "HEAD" + DemoBytes());
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"redirected.prn"});
}

// A pipe whose reader is gone fails the job with a message; the job is not
// killed with its page store left behind.
TEST(OutputTargets, APipeWithoutAReaderFailsTheJob) {
    standintest::TempDir temp;
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    close(out[0]);
    PlayerOptions options = Demo("-", {"--set", "bReversePrint=1"});
    options.environment = {{"TEMP", temp.path().string()}, {"TMP", temp.path().string()}};
    const pid_t pid = fork();
    if (pid == 0) {
        playertest::ExecPlayer(options, out[1], err[1]);
    }
    close(out[1]);
    close(err[1]);
    int none[2];
    ASSERT_EQ(pipe2(none, O_CLOEXEC), 0);
    close(none[1]);
    const PlayerRun run = playertest::Collect(pid, none[0], err[0], 120, [](const std::string&) {});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Broken pipe"), std::string::npos) << run.err;
    EXPECT_EQ(Names(temp.path()), std::vector<std::string>{}) << "the page store stayed";
}

// Two jobs to one target each write a file of their own: the target ends as
// one of the two streams whole, never a mixture, and no temporary file stays.
TEST(OutputTargets, TwoJobsAtOnceLeaveOneWholeStream) {
    standintest::TempDir dir;
    const fs::path out = dir.path() / "out.prn";
    std::string pages;
    for (int i = 0; i < 40; ++i) {
        pages += "page\nbrush solid 404040\nrect 300 300 4000 5000\n";
    }
    WriteFile(dir.path() / "long.txt", pages);
    const PlayerOptions first = Demo(out.string(), {(dir.path() / "long.txt").string()});
    const PlayerOptions second = Demo(out.string());
    int outs[2][2];
    int errs[2][2];
    pid_t pids[2];
    const PlayerOptions* options[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pipe2(outs[i], O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(errs[i], O_CLOEXEC), 0);
        pids[i] = fork();
        if (pids[i] == 0) {
            playertest::ExecPlayer(*options[i], outs[i][1], errs[i][1]);
        }
        close(outs[i][1]);
        close(errs[i][1]);
    }
    std::string streams[2];
    for (int i = 0; i < 2; ++i) {
        const PlayerRun run = playertest::Collect(pids[i], outs[i][0], errs[i][0], 120, [](const std::string&) {});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    // Each job's own stream, from a run alone.
    streams[1] = DemoBytes();
    {
        standintest::TempDir alone;
        const PlayerRun run =
            RunPlayer(Demo((alone.path() / "long.prn").string(), {(dir.path() / "long.txt").string()}));
        ASSERT_EQ(run.status, 0) << run.err;
        streams[0] = ReadFile(alone.path() / "long.prn");
    }
    const std::string got = ReadFile(out);
    EXPECT_TRUE(got == streams[0] || got == streams[1]) << got.size() << " bytes, a mixture";
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"long.txt", "out.prn"}));
}

// An output named by nothing is bad input, said in one line.
TEST(OutputTargets, AMissingOrEmptyNameIsBadInput) {
    const std::vector<std::vector<std::string>> cases = {
        {"--driver", "vdra5a", "-o", ""},
        {"--driver", "vdra5a", "-o"},
        {"--driver", "vdra5a", "-o", "--progress"},
        {"-o", "--driver", "vdra5a"},
        {"--driver"},
        {"--driver", "--set", "dmCopies=2"},
        {"--driver", "vdra5a", "--set"},
    };
    for (const auto& arguments : cases) {
        PlayerOptions options;
        options.arguments = arguments;
        const PlayerRun run = RunPlayer(options);
        std::string joined;
        for (const std::string& a : arguments) {
            joined += "[" + a + "] ";
        }
        EXPECT_EQ(run.status, 2) << joined << run.err;
        EXPECT_TRUE(run.OneLine()) << joined << run.err;
        EXPECT_TRUE(run.out.empty()) << joined;
    }
}

}  // namespace
