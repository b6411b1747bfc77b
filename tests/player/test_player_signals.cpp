// A job the user interrupts, and the page store's names. The job is held at
// a known point without any timing: its error output is a pipe filled so far
// that the progress line of the third page cannot be written until the test
// drains it, so the job is still running, with pages in its store, whatever
// the test does before that.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"
#include "player_process.h"
#include "temp_dir.h"

namespace {

using playertest::Names;
using playertest::PlayerOptions;
using playertest::PlayerRun;
using playertest::WriteFile;
namespace fs = std::filesystem;

constexpr int kPages = 6;

class HeldJob {
public:
    HeldJob(const std::string& driver, const fs::path& temp, const fs::path& work) : temp_(temp) {
        std::string script;
        for (int i = 0; i < kPages; ++i) {
            script += "page\n";
        }
        WriteFile(work / "job.txt", script);
        PlayerOptions options;
        options.arguments = {"--driver",
                             driver,
                             "--progress",
                             "--set",
                             "bReversePrint=1",
                             "-o",
                             (work / "out.prn").string(),
                             (work / "job.txt").string()};
        options.environment = {{"TEMP", temp.string()}, {"TMP", temp.string()}};
        inotify_ = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(inotify_, 0);
        EXPECT_GE(inotify_add_watch(inotify_, temp.c_str(), IN_CREATE), 0);
        int out[2];
        int err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        fcntl(err[1], F_SETPIPE_SZ, 4096);
        const int capacity = fcntl(err[1], F_GETPIPE_SZ);
        const std::size_t lines = Progress(1).size() + Progress(2).size();
        filler_ = std::string(static_cast<std::size_t>(capacity) - lines, 'x');
        EXPECT_EQ(write(err[1], filler_.data(), filler_.size()), static_cast<ssize_t>(filler_.size()));
        pid_ = fork();
        if (pid_ == 0) {
            playertest::ExecPlayer(options, out[1], err[1]);
        }
        close(out[1]);
        close(err[1]);
        outRead_ = out[0];
        errRead_ = err[0];
    }
    ~HeldJob() {
        if (inotify_ >= 0) {
            close(inotify_);
        }
    }

    static std::string Progress(int page) {
        return "vdraprint: page " + std::to_string(page) + " of " + std::to_string(kPages) + "\n";
    }

    // Waits (bounded) until the page store's folder holds a page file, and
    // gives the folder's name.
    std::string WaitForStoredPage() {
        std::string folder;
        while (folder.empty()) {
            for (const std::string& name : Events()) {
                if (fs::is_directory(temp_ / name)) {
                    folder = name;
                }
            }
            if (failed_) {
                return "";
            }
        }
        EXPECT_GE(inotify_add_watch(inotify_, (temp_ / folder).c_str(), IN_CREATE), 0);
        while (Names(temp_ / folder).empty() && !failed_) {
            Events();
        }
        return folder;
    }

    void Signal(int signal) { kill(pid_, signal); }

    // Lets the job go on and waits for its end.
    PlayerRun Finish() {
        PlayerRun run = playertest::Collect(pid_, outRead_, errRead_, 120, [](const std::string&) {});
        EXPECT_EQ(run.err.compare(0, filler_.size(), filler_), 0);
        run.err.erase(0, filler_.size());
        return run;
    }

private:
    std::vector<std::string> Events() {
        pollfd fd{inotify_, POLLIN, 0};
        if (poll(&fd, 1, 60000) <= 0) {
            ADD_FAILURE() << "the job did not reach its page store";
            failed_ = true;
            return {};
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(inotify_, buffer, sizeof(buffer));
        std::vector<std::string> names;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                names.emplace_back(event->name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        return names;
    }

    fs::path temp_;
    std::string filler_;
    int inotify_ = -1;
    pid_t pid_ = -1;
    int outRead_ = -1;
    int errRead_ = -1;
    bool failed_ = false;
};

struct Interruption {
    const char* driver;
    int signal;
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.driver << " signal " << c.signal; }

class InterruptedJob : public ::testing::TestWithParam<Interruption> {};

// The job ends as a failed one: no page of the document stays in the store,
// no temporary output beside the target, the status says which signal.
TEST_P(InterruptedJob, LeavesNothingBehind) {
    const Interruption& c = GetParam();
    standintest::TempDir temp;
    standintest::TempDir work;
    HeldJob job(c.driver, temp.path(), work.path());
    const std::string store = job.WaitForStoredPage();
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(Names(work.path()).size(), 2u) << "the script and the temporary output while the job runs";
    job.Signal(c.signal);
    const PlayerRun run = job.Finish();
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    EXPECT_NE(run.err.find("interrupted by signal " + std::to_string(c.signal)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(HeldJob::Progress(kPages)), std::string::npos) << "the job went on to its end";
    EXPECT_EQ(Names(temp.path()), std::vector<std::string>{}) << "the page store stayed";
    EXPECT_EQ(Names(work.path()), std::vector<std::string>{"job.txt"}) << "output or a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedJob,
                         ::testing::Values(Interruption{"vdra5a", SIGINT}, Interruption{"vdra5a", SIGTERM},
                                           Interruption{"vdra5a", SIGHUP}, Interruption{"vdraxa", SIGTERM},
                                           Interruption{"vdraxb", SIGINT}));

// Each run draws its store's name from a seed of its own; three runs that
// all drew one name would be one seed.
TEST(PageStoreNames, DifferFromRunToRun) {
    std::set<std::string> names;
    for (int run = 0; run < 3; ++run) {
        standintest::TempDir temp;
        standintest::TempDir work;
        HeldJob job("vdra5a", temp.path(), work.path());
        const std::string store = job.WaitForStoredPage();
        ASSERT_FALSE(store.empty());
        names.insert(store);
        const PlayerRun finished = job.Finish();
        EXPECT_EQ(finished.status, 0) << finished.err;
        EXPECT_EQ(Names(temp.path()), std::vector<std::string>{});
    }
    EXPECT_GT(names.size(), 1u) << *names.begin();
}

// Another user who makes every name the seed 1 gives first does not stop a
// reverse-order job.
TEST(PageStoreNames, NamesMadeBeforehandDoNotBlockTheJob) {
    standintest::TempDir temp;
    standintest::TempDir work;
    srand15(1);
    std::set<std::string> taken;
    for (int i = 0; i < 1024; ++i) {
        char name[16];
        // The driver writes the number in capital hexadecimal digits.
        std::snprintf(name, sizeof(name), "vdra%X", rand15());
        if (taken.insert(name).second) {
            fs::create_directory(temp.path() / name);
        }
    }
    WriteFile(work.path() / "job.txt", "page\npage\npage\n");
    PlayerOptions options;
    options.arguments = {"--driver",
                         "vdra5a",
                         "--set",
                         "bReversePrint=1",
                         "-o",
                         (work.path() / "out.prn").string(),
                         (work.path() / "job.txt").string()};
    options.environment = {{"TEMP", temp.path().string()}, {"TMP", temp.path().string()}};
    const PlayerRun run = playertest::RunPlayer(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(temp.path()).size(), taken.size()) << "only the names made beforehand stay";
}

}  // namespace
