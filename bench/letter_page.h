// The benchmarks' page: one 600-dpi Letter page of 24-bit pixels (5100 x
// 6600: a photograph-like gradient with grain, and rows of text-like strokes),
// and the same page as a PostScript file that draws it at 1:1, for
// Ghostscript's devices to print beside the drivers.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/types.h"
#include "programs.h"

namespace bench {

inline constexpr LONG kWidth = 5100;
inline constexpr LONG kHeight = 6600;

// The page, top row first, as red, green, blue.
inline std::vector<std::uint8_t> MakePage() {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t grain = 12345;
    for (LONG y = 0; y < kHeight; ++y) {
        for (LONG x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise = static_cast<int>(grain >> 28) - 8;
            const double fx = static_cast<double>(x) / kWidth;
            const double fy = static_cast<double>(y) / kHeight;
            int r = static_cast<int>(128 + 110 * std::sin(6.0 * fx + 3.0 * fy)) + noise;
            int g = static_cast<int>(255 * (0.5 * fx + 0.5 * fy)) + noise;
            int b = static_cast<int>(255 * fy * (1.0 - 0.5 * fx)) + noise;
            // Text-like lines in the lower half: strokes of glyphs, 60 rows
            // high every 100 rows, 6-pixel stems and a bar now and then.
            const LONG line = (y - 3500) % 100;
            if (y >= 3500 && y < 6400 && line < 60 && x >= 300 && x < 4800) {
                const LONG cell = (x - 300) % 42;
                const LONG glyph = (x - 300) / 42 + (y - 3500) / 100 * 7;
                const bool stem = cell < 6 || (cell >= 24 && cell < 30 && glyph % 3 != 0);
                const bool bar = cell < 30 && (line < 6 || (line >= 27 && line < 33 && glyph % 2 == 0));
                if (glyph % 11 != 10 && (stem || bar)) {
                    r = g = b = 0;
                }
            }
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
            p[1] = static_cast<std::uint8_t>(g < 0 ? 0 : (g > 255 ? 255 : g));
            p[2] = static_cast<std::uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
        }
    }
    return rgb;
}

inline const std::vector<std::uint8_t>& Page() {
    static const std::vector<std::uint8_t> page = MakePage();
    return page;
}

// The page as PostScript: the RGB pixels drawn at 1:1 on a Letter page at
// 600 dpi.
inline bool WritePostScript(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
        << "/row " << kWidth * 3 << " string def\n"
        << "612 792 scale\n"
        << kWidth << " " << kHeight << " 8 [" << kWidth << " 0 0 -" << kHeight << " 0 " << kHeight << "]\n"
        << "{ currentfile row readstring pop } false 3 colorimage\n";
    const std::vector<std::uint8_t>& rgb = Page();
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    out << "\nshowpage\n";
    return static_cast<bool>(out);
}

// Prints the PostScript page with one of Ghostscript's devices once per
// iteration. The size of what it wrote goes to bytes; when it cannot run,
// the benchmark is skipped and note says why.
inline void PrintWithGhostscript(benchmark::State& state, const std::string& device, std::size_t& bytes,
                                 std::string& note) {
    namespace fs = std::filesystem;
    const auto gs = programs::FindProgram("gs");
    if (!gs) {
        note = "Ghostscript (gs) is not installed";
        state.SkipWithError(note.c_str());
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("vdra-bench-" + device + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ps = dir / "page.ps";
    const fs::path printed = dir / "page.out";
    std::error_code ec;
    if (!WritePostScript(ps)) {
        note = "the PostScript page could not be written";
        state.SkipWithError(note.c_str());
        fs::remove_all(dir, ec);
        return;
    }
    for (auto _ : state) {
        const int status = programs::RunProgram(*gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                                                      "-r600", "-sOutputFile=" + printed.string(), ps.string()});
        if (status != 0) {
            note = "gs failed with status " + std::to_string(status);
            state.SkipWithError(note.c_str());
            break;
        }
    }
    bytes = static_cast<std::size_t>(fs::file_size(printed, ec));
    state.counters["output_bytes"] = static_cast<double>(bytes);
    fs::remove_all(dir, ec);
}

}  // namespace bench
