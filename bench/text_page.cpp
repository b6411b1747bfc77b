// A page of text, whole processes side by side: vdraprint printing 60 lines
// of 80 characters in DejaVu Sans 10 pt through the PCL5e driver and through
// the PCL XL driver (an outline soft font each), and Ghostscript's ljet4 and
// pxlmono devices printing the same lines in the same font file from
// PostScript. Each is started as a user would start it, a few times in turn;
// the median wall time of each, their ratio and the ratio of their output
// sizes are printed beside the targets: vdraprint at most a fifth of the
// device's time and a fifth of its output.
//
//   bench_text_page [RUNS]      (run by bench/text_page.sh)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_runs.h"
#include "programs.h"

#ifndef VDRA_DEJAVU_DIR
#define VDRA_DEJAVU_DIR ""
#endif

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Run;
using bench::Sample;

constexpr int kLines = 60;
constexpr int kColumns = 80;
constexpr double kPoints = 10.0;
// The first baseline and the line spacing, in points from the top left.
constexpr double kTop = 54.0;
constexpr double kLeft = 36.0;
constexpr double kLeading = 11.5;

// Line n of the page: 80 characters of running prose and figures.
std::string Line(int n) {
    static const std::string prose =
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. "
        "Sphinx of black quartz, judge my vow! 0123456789 (42% of 7,350.25) - how vexingly quick daft "
        "zebras jump. ";
    std::string line;
    for (std::size_t at = static_cast<std::size_t>(n) * 37; line.size() < kColumns; ++at) {
        line.push_back(prose[at % prose.size()]);
    }
    return line;
}

// Escapes for a job script's and PostScript's strings.
std::string Quoted(const std::string& text, bool postscript) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\' || (postscript && (c == '(' || c == ')'))) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

bool WriteJobs(const fs::path& font, const fs::path& script, const fs::path& empty, const fs::path& ps,
               const fs::path& fontmap) {
    std::ofstream(empty) << "page\n";
    std::ofstream job(script);
    std::ofstream post(ps);
    std::ofstream map(fontmap);
    job << "page\n";
    map << "/DejaVuSansBench (" << font.string() << ") ;\n";
    // Ghostscript puts another font in place of one it cannot load, without
    // a word: the page stops with an error unless the font it found is the
    // file's own TrueType font.
    post << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n/DejaVuSansBench findfont\n"
         << "dup /FontType get 42 ne 1 index /FontName get /DejaVuSansBench ne or {DejaVuSansBench_not_loaded} if\n"
         << kPoints << " scalefont setfont\n";
    for (int n = 0; n < kLines; ++n) {
        const double baseline = kTop + n * kLeading;
        const long x = static_cast<long>(kLeft * 600 / 72);
        const long y = static_cast<long>(baseline * 600 / 72);
        job << "text truetype \"" << Quoted(font.string(), false) << "\" " << kPoints << " " << x << " " << y << " \""
            << Quoted(Line(n), false) << "\"\n";
        post << kLeft << " " << 792 - baseline << " moveto (" << Quoted(Line(n), true) << ") show\n";
    }
    post << "showpage\n";
    return static_cast<bool>(job) && static_cast<bool>(post) && static_cast<bool>(map);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path player = fs::read_symlink("/proc/self/exe").parent_path() / "vdraprint";
    const auto gs = programs::FindProgram("gs");
    if (!gs) {
        std::fprintf(stderr, "bench_text_page: Ghostscript (gs) is not installed\n");
        return 1;
    }
    const fs::path font = fs::path(VDRA_DEJAVU_DIR) / "DejaVuSans.ttf";
    if (!fs::is_regular_file(font)) {
        std::fprintf(stderr, "bench_text_page: DejaVu Sans (fonts-dejavu-core) is not installed\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("vdra-text-page-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "page.txt";
    const fs::path empty = dir / "empty.txt";
    const fs::path ps = dir / "page.ps";
    const fs::path fontmap = dir / "Fontmap";
    if (!WriteJobs(font, script, empty, ps, fontmap) || !fs::is_regular_file(empty)) {
        std::fprintf(stderr, "bench_text_page: the jobs could not be written\n");
        fs::remove_all(dir);
        return 1;
    }
    // The PCL5e driver beside ljet4, then the PCL XL driver beside pxlmono.
    struct Pair {
        const char* driver;
        const char* device;
        const char* playerLabel;
        const char* gsLabel;
    };
    const Pair pairs[] = {
        {"vdra5a", "ljet4", "vdraprint vdra5a (outline font)", "Ghostscript ljet4 (PostScript)"},
        {"vdraxa", "pxlmono", "vdraprint vdraxa (outline font)", "Ghostscript pxlmono (PostScript)"},
    };
    std::printf("%d lines of %d characters in DejaVu Sans %.0f pt on one 600-dpi Letter page, %d runs each\n", kLines,
                kColumns, kPoints, runs);
    for (const Pair& pair : pairs) {
        const std::vector<std::string> playerCommand = {
            player.string(), "--driver", pair.driver, "-o", (dir / "player.prn").string(), script.string()};
        const std::vector<std::string> gsCommand = {gs->string(),
                                                    "-q",
                                                    "-dNOPAUSE",
                                                    "-dBATCH",
                                                    "-dSAFER",
                                                    "-sFONTMAP=" + fontmap.string(),
                                                    "--permit-file-read=" + font.parent_path().string() + "/",
                                                    std::string("-sDEVICE=") + pair.device,
                                                    "-r600",
                                                    "-sOutputFile=" + (dir / "gs.out").string(),
                                                    ps.string()};
        // The same process on a page without text: start, libraries, the
        // driver's set-up, the page and the file.
        std::vector<std::string> emptyCommand = playerCommand;
        emptyCommand.back() = empty.string();
        std::vector<double> playerSeconds;
        std::vector<double> emptySeconds;
        std::vector<double> gsSeconds;
        // In turn, so that both meet the same state of the machine.
        for (int i = 0; i < runs; ++i) {
            const Sample e = Run(emptyCommand);
            const Sample p = Run(playerCommand);
            const Sample g = Run(gsCommand);
            if (!e.ok || !p.ok || !g.ok) {
                if (!g.ok) {
                    std::fprintf(stderr, "bench_text_page: %s failed (or did not load %s)\n", pair.device,
                                 font.string().c_str());
                } else {
                    std::fprintf(stderr, "bench_text_page: %s failed\n", pair.driver);
                }
                fs::remove_all(dir);
                return 1;
            }
            emptySeconds.push_back(e.seconds);
            playerSeconds.push_back(p.seconds);
            gsSeconds.push_back(g.seconds);
        }
        std::error_code ec;
        const auto playerBytes = fs::file_size(dir / "player.prn", ec);
        const auto gsBytes = fs::file_size(dir / "gs.out", ec);

        const double pt = Median(playerSeconds);
        const double gt = Median(gsSeconds);
        std::printf("%-34s %14s %14s\n", "", "median wall ms", "output bytes");
        std::printf("%-34s %14.1f %14ju\n", pair.playerLabel, pt * 1e3, static_cast<std::uintmax_t>(playerBytes));
        std::printf("%-34s %14.1f\n", "  the same on a page without text", Median(emptySeconds) * 1e3);
        std::printf("%-34s %14.1f %14ju\n", pair.gsLabel, gt * 1e3, static_cast<std::uintmax_t>(gsBytes));
        std::printf("time vdraprint / %s:    %.3f   (target at most 0.2)\n", pair.device, pt / gt);
        std::printf("output vdraprint / %s:  %.3f   (target at most 0.2)\n", pair.device,
                    gsBytes > 0 ? static_cast<double>(playerBytes) / static_cast<double>(gsBytes) : 0.0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
