// Whole processes side by side: vdraprint printing one 600-dpi Letter page
// from a 24-bit PPM file through the PCL5e driver, and Ghostscript's ljet4
// device rendering the same page from PostScript. Each is started as a user
// would start it, a few times in turn; the median wall time of each, their
// ratio and each one's peak memory (the kernel's maximum resident set) are
// printed, beside the targets: vdraprint at most a third of ljet4's time,
// its peak at most 1.25 times the picture's pixel bytes.
//
//   bench_whole_job [RUNS]      (run by bench/whole_job.sh)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_runs.h"
#include "programs.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Run;
using bench::Sample;

constexpr long kWidth = 5100;
constexpr long kHeight = 6600;
constexpr double kPixelBytes = static_cast<double>(kWidth) * kHeight * 3;

// A photograph-like gradient with grain, and rows of text-like strokes in
// its lower half; one row at a time, red, green, blue.
void PageRow(long y, std::uint32_t& grain, std::vector<std::uint8_t>& row) {
    for (long x = 0; x < kWidth; ++x) {
        grain = grain * 1664525u + 1013904223u;
        const int noise = static_cast<int>(grain >> 28) - 8;
        const double fx = static_cast<double>(x) / kWidth;
        const double fy = static_cast<double>(y) / kHeight;
        int r = static_cast<int>(128 + 110 * std::sin(6.0 * fx + 3.0 * fy)) + noise;
        int g = static_cast<int>(255 * (0.5 * fx + 0.5 * fy)) + noise;
        int b = static_cast<int>(255 * fy * (1.0 - 0.5 * fx)) + noise;
        const long line = (y - 3500) % 100;
        if (y >= 3500 && y < 6400 && line < 60 && x >= 300 && x < 4800) {
            const long cell = (x - 300) % 42;
            const long glyph = (x - 300) / 42 + (y - 3500) / 100 * 7;
            const bool stem = cell < 6 || (cell >= 24 && cell < 30 && glyph % 3 != 0);
            const bool bar = cell < 30 && (line < 6 || (line >= 27 && line < 33 && glyph % 2 == 0));
            if (glyph % 11 != 10 && (stem || bar)) {
                r = g = b = 0;
            }
        }
        std::uint8_t* p = &row[static_cast<std::size_t>(x) * 3];
        p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
        p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
        p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    }
}

// The page as a PPM file and as PostScript that draws it at 1:1 on a
// Letter page at 600 dpi, written row by row.
bool WritePage(const fs::path& ppm, const fs::path& ps) {
    std::ofstream picture(ppm, std::ios::binary);
    std::ofstream post(ps, std::ios::binary);
    picture << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    post << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
         << "/row " << kWidth * 3 << " string def\n"
         << "612 792 scale\n"
         << kWidth << " " << kHeight << " 8 [" << kWidth << " 0 0 -" << kHeight << " 0 " << kHeight << "]\n"
         << "{ currentfile row readstring pop } false 3 colorimage\n";
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    std::uint32_t grain = 12345;
    for (long y = 0; y < kHeight; ++y) {
        PageRow(y, grain, row);
        picture.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
        post.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    post << "\nshowpage\n";
    return static_cast<bool>(picture) && static_cast<bool>(post);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path player = fs::read_symlink("/proc/self/exe").parent_path() / "vdraprint";
    const auto gs = programs::FindProgram("gs");
    if (!gs) {
        std::fprintf(stderr, "bench_whole_job: Ghostscript (gs) is not installed\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("vdra-whole-job-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ppm = dir / "page.ppm";
    const fs::path ps = dir / "page.ps";
    const fs::path script = dir / "page.txt";
    if (!WritePage(ppm, ps)) {
        std::fprintf(stderr, "bench_whole_job: the page could not be written\n");
        return 1;
    }
    std::ofstream(script) << "page\nimage \"" << ppm.string() << "\" 0 0\n";
    const std::vector<std::string> playerCommand = {
        player.string(), "--driver", "vdra5a", "-o", (dir / "player.prn").string(), script.string()};
    const std::vector<std::string> gsCommand = {gs->string(), "-q",
                                                "-dNOPAUSE",  "-dBATCH",
                                                "-dSAFER",    "-sDEVICE=ljet4",
                                                "-r600",      "-sOutputFile=" + (dir / "gs.pcl").string(),
                                                ps.string()};
    std::vector<double> playerSeconds;
    std::vector<double> gsSeconds;
    long playerPeak = 0;
    long gsPeak = 0;
    // In turn, so that both meet the same state of the machine.
    for (int i = 0; i < runs; ++i) {
        const Sample p = Run(playerCommand);
        const Sample g = Run(gsCommand);
        if (!p.ok || !g.ok) {
            std::fprintf(stderr, "bench_whole_job: %s failed\n", !p.ok ? "vdraprint" : "gs");
            fs::remove_all(dir);
            return 1;
        }
        playerSeconds.push_back(p.seconds);
        gsSeconds.push_back(g.seconds);
        playerPeak = std::max(playerPeak, p.peakKilobytes);
        gsPeak = std::max(gsPeak, g.peakKilobytes);
    }
    std::error_code ec;
    const auto playerBytes = fs::file_size(dir / "player.prn", ec);
    const auto gsBytes = fs::file_size(dir / "gs.pcl", ec);
    fs::remove_all(dir, ec);

    const double pt = Median(playerSeconds);
    const double gt = Median(gsSeconds);
    const double playerPeakBytes = static_cast<double>(playerPeak) * 1024;
    std::printf("One 600-dpi Letter page from %ld x %ld pixels of 24 bits (%.1f MB of pixels), %d runs each\n", kWidth,
                kHeight, kPixelBytes / 1e6, runs);
    std::printf("%-28s %14s %14s %14s\n", "", "median wall s", "peak RSS MB", "output bytes");
    std::printf("%-28s %14.3f %14.1f %14ju\n", "vdraprint vdra5a (PPM)", pt, playerPeakBytes / 1e6,
                static_cast<std::uintmax_t>(playerBytes));
    std::printf("%-28s %14.3f %14.1f %14ju\n", "Ghostscript ljet4 (PS)", gt, static_cast<double>(gsPeak) * 1024 / 1e6,
                static_cast<std::uintmax_t>(gsBytes));
    std::printf("time vdraprint / ljet4:        %.3f   (target at most 0.333)\n", pt / gt);
    std::printf("peak vdraprint / pixel bytes:  %.3f   (target at most 1.25)\n", playerPeakBytes / kPixelBytes);
    return 0;
}
