// What vdraprint reads: a job script and the pictures it names are read
// only from regular files of bounded size, each picture once per job into
// the one bitmap the driver gets. Anything else is one line on standard
// error and status 2, at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "player_process.h"
#include "png_writer.h"
#include "temp_dir.h"

namespace {

using playertest::PlayerOptions;
using playertest::PlayerRun;
using playertest::RunPlayer;
using playertest::WriteFile;
namespace fs = std::filesystem;

// Bad input is refused before any work: far less than the bound of a run.
constexpr int kBoundSeconds = 30;

PlayerOptions Job(const fs::path& folder, const std::string& script) {
    PlayerOptions options;
    options.arguments = {"--driver", "vdra5a", "-o", (folder / "out.prn").string(), script};
    options.boundSeconds = kBoundSeconds;
    return options;
}

// A file of that size that takes no room on the disk.
void MakeSparse(const fs::path& path, std::uint64_t size) {
    WriteFile(path, "P6 1 1 255\n");
    fs::resize_file(path, size);
}

struct Input {
    const char* name;
    // Makes the input in the folder; gives the script's path.
    std::function<std::string(const fs::path& folder)> make;
    const char* message;
    // Run by a user other than root, for whom permissions hold.
    bool unprivileged = false;
};

void PrintTo(const Input& input, std::ostream* os) { *os << input.name; }

std::string ScriptShowing(const fs::path& folder, const std::string& picture) {
    WriteFile(folder / "job.txt", "page\nimage \"" + picture + "\" 0 0\n");
    return (folder / "job.txt").string();
}

const Input kInputs[] = {
    {"ScriptIsAFolder",
     [](const fs::path& folder) {
         fs::create_directory(folder / "script");
         return (folder / "script").string();
     },
     "is a folder"},
    {"ScriptIsAFifo",
     [](const fs::path& folder) {
         mkfifo((folder / "script").c_str(), 0600);
         return (folder / "script").string();
     },
     "is not a regular file"},
    {"ScriptIsADevice", [](const fs::path&) { return std::string("/dev/zero"); }, "is not a regular file"},
    {"ScriptTooLarge",
     [](const fs::path& folder) {
         MakeSparse(folder / "script", (std::uint64_t{256} << 20) + 1);
         return (folder / "script").string();
     },
     "is too large"},
    {"ScriptMissing", [](const fs::path& folder) { return (folder / "none.txt").string(); }, "cannot be opened"},
    {"PictureIsAFolder",
     [](const fs::path& folder) {
         fs::create_directory(folder / "picture");
         return ScriptShowing(folder, (folder / "picture").string());
     },
     "is a folder"},
    {"PictureIsAFifo",
     [](const fs::path& folder) {
         mkfifo((folder / "picture").c_str(), 0600);
         return ScriptShowing(folder, (folder / "picture").string());
     },
     "is not a regular file"},
    {"PictureIsADevice", [](const fs::path& folder) { return ScriptShowing(folder, "/dev/zero"); },
     "is not a regular file"},
    {"PictureTooLarge",
     [](const fs::path& folder) {
         MakeSparse(folder / "picture.ppm", standin::kPictureFileLimit + 1);
         return ScriptShowing(folder, (folder / "picture.ppm").string());
     },
     "is too large"},
    {"PictureMissing", [](const fs::path& folder) { return ScriptShowing(folder, (folder / "none.ppm").string()); },
     "cannot be opened"},
    {"PictureUnreadable",
     [](const fs::path& folder) {
         WriteFile(folder / "picture.ppm", "P6 1 1 255\n\x01\x02\x03");
         fs::permissions(folder / "picture.ppm", fs::perms::none);
         return ScriptShowing(folder, (folder / "picture.ppm").string());
     },
     "cannot be opened (Permission denied)", true},
    {"PictureHeaderPromisesMore",
     [](const fs::path& folder) {
         WriteFile(folder / "picture.ppm", "P6 16384 16384 255\n\x01\x02\x03");
         return ScriptShowing(folder, (folder / "picture.ppm").string());
     },
     "truncated"},
};

class BadInput : public ::testing::TestWithParam<Input> {};

TEST_P(BadInput, IsOneLineAndStatus2) {
    const Input& c = GetParam();
    standintest::TempDir dir;
    PlayerOptions options = Job(dir.path(), c.make(dir.path()));
    if (c.unprivileged && geteuid() == 0) {
        // The folder and the script are open to the other user; the picture
        // is not.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(dir.path() / "job.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    fs::perms::others_read);
        options.user = 65534;
    }
    const PlayerRun run = RunPlayer(options);
    EXPECT_FALSE(run.killed) << "the player blocked or read without end";
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(run.OneLine()) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.prn"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInput, ::testing::ValuesIn(kInputs),
                         [](const auto& p) { return std::string(p.param.name); });

// A raw PPM of width x height with a pattern in it.
void WritePpm(const fs::path& path, int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height * 3; ++i) {
        bytes.push_back(static_cast<char>(i * 7 % 251));
    }
    WriteFile(path, bytes);
}

// A run whose peak memory is measured. Under AddressSanitizer freed blocks
// stay resident in its quarantine; without one the peak is the program's
// own (and the sanitizer's shadow of it).
PlayerOptions Measured(PlayerOptions options) {
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string asan = given != nullptr ? given : "";
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    options.environment.emplace_back("ASAN_OPTIONS", asan);
    return options;
}

// The peak of a job that shows one small picture: the player, the driver
// and their libraries, against which a picture's own memory is measured.
long BasePeakKilobytes(const fs::path& folder) {
    WritePpm(folder / "small.ppm", 8, 8);
    const PlayerRun run = RunPlayer(Measured(Job(folder, ScriptShowing(folder, (folder / "small.ppm").string()))));
    EXPECT_EQ(run.status, 0) << run.err;
    return run.peakKilobytes;
}

// Two hundred lines of one picture, under several names of the one file,
// cost one picture's memory: it is decoded once, into one buffer.
TEST(PictureMemory, ManyLinesOfOnePictureShareIt) {
    standintest::TempDir dir;
    const long base = BasePeakKilobytes(dir.path());
    constexpr int kWidth = 1000;
    constexpr int kHeight = 3000;
    const double pixelKilobytes = kWidth * kHeight * 3 / 1024.0;
    WritePpm(dir.path() / "picture.ppm", kWidth, kHeight);
    fs::create_symlink(dir.path() / "picture.ppm", dir.path() / "link.ppm");
    const std::string names[] = {(dir.path() / "picture.ppm").string(), (dir.path() / "link.ppm").string(),
                                 (dir.path() / "." / "picture.ppm").string(), "picture.ppm"};
    std::string script = "page\n";
    for (int i = 0; i < 200; ++i) {
        // Almost all of it left of the page: the driver's work stays small.
        script += "image \"" + names[i % 4] + "\" " + std::to_string(-kWidth + 4) + " " + std::to_string(i * 10) + "\n";
    }
    WriteFile(dir.path() / "job.txt", script);
    PlayerOptions options = Job(dir.path(), (dir.path() / "job.txt").string());
    options.workingFolder = dir.path().string();
    options.boundSeconds = 120;
    const PlayerRun run = RunPlayer(Measured(options));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LT(static_cast<double>(run.peakKilobytes - base), 1.25 * pixelKilobytes)
        << "peak " << run.peakKilobytes << " KB, base " << base << " KB";
}

// A small file that unpacks to a picture of 16384 x 16384 greys: allowed,
// and it costs its pixels once, not twice.
TEST(PictureMemory, APackedPictureCostsItsPixelsOnce) {
    standintest::TempDir dir;
    const long base = BasePeakKilobytes(dir.path());
    constexpr int kSide = 16384;
    const fs::path png = dir.path() / "bomb.png";
    ASSERT_TRUE(playertest::WriteBlankGreyPng(png, kSide, kSide));
    ASSERT_LT(fs::file_size(png), 1u << 20);
    std::string script = "page\nimage \"" + png.string() + "\" " + std::to_string(-kSide + 64) + " " +
                         std::to_string(-kSide + 64) + "\n";
    WriteFile(dir.path() / "job.txt", script);
    PlayerOptions options = Job(dir.path(), (dir.path() / "job.txt").string());
    options.boundSeconds = 120;
    const PlayerRun run = RunPlayer(Measured(options));
    ASSERT_EQ(run.status, 0) << run.err;
    const double pixelKilobytes = static_cast<double>(kSide) * kSide / 1024.0;
    EXPECT_LT(static_cast<double>(run.peakKilobytes - base), 1.25 * pixelKilobytes)
        << "peak " << run.peakKilobytes << " KB, base " << base << " KB";
}

}  // namespace
