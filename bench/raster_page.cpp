// One 600-dpi Letter page of 24-bit pixels (5100 x 6600: a photograph-like
// gradient with grain, and rows of text-like strokes) halftoned into the
// 1-bit staging buffer and sent as delta-row compressed PCL raster by the
// PCL5e driver's own code; beside it Ghostscript's ljet4 device prints the
// same page from a PostScript file that draws it at 1:1, 600 dpi. Both
// times and both output sizes are printed side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/ddi.h"
#include "common/settings_defaults.h"
#include "letter_page.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e/pdev.h"
#include "pcl5e/raster.h"
#include "platform/bitmaps.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "programs.h"

namespace {

namespace fs = std::filesystem;

using bench::kHeight;
using bench::kWidth;
using bench::Page;

// The engine's side: the driver enabled on a device with a surface, and the
// page as the engine's bottom-up 24-bpp bitmap.
class Engine {
public:
    // Follows the driver interface's order: function table, PDEV, completion, then surface, each
    // step using the handle from the one before. Results are not tested here; callers ask Ready()
    // before they draw.
    Engine() {
        standin::ResetForTest();
        // 0x30000 is the value of DDI_DRIVER_VERSION_NT5_01.
        DrvEnableDriver(0x30000, sizeof(ded_), &ded_);
        job_ = standin::CreateJob(standin::JobConfig{});
        hdev_ = standin::CreateDevice();
        vdra::FillDefaultSettings(&dm_, true, 1);
        std::u16string port = u"LPT1:";
        HSURF patterns[6] = {};
        dhpdev_ = DrvEnablePDEV(&dm_.dmPublic, port.data(), 6, patterns, sizeof(gdi_), reinterpret_cast<ULONG*>(&gdi_),
                                sizeof(devinfo_), &devinfo_, hdev_, nullptr, job_);
        standin::SetDevicePdev(hdev_, dhpdev_);
        DrvCompletePDEV(dhpdev_, hdev_);
        hsurf_ = DrvEnableSurface(dhpdev_);
        pso_ = standin::SurfaceObject(hsurf_);
        bitmap_ = standin::CreateBitmap(SIZEL{kWidth, kHeight}, BMF_24BPP);
        const std::vector<std::uint8_t>& rgb = Page();
        for (LONG y = 0; y < kHeight; ++y) {
            std::uint8_t* row = standin::BitmapRow(bitmap_, y);
            const std::uint8_t* in = &rgb[static_cast<std::size_t>(y) * kWidth * 3];
            for (LONG x = 0; x < kWidth; ++x) {
                // The page holds red, green, blue, while a 24-bit bitmap stores blue first, so the
                // outer two bytes swap: 10, 20, 30 becomes 30, 20, 10.
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        }
    }
    // Releases in dependency order: the surface before the PDEV it belongs to, the PDEV before its
    // device, and the driver itself last.
    ~Engine() {
        standin::DeleteBitmap(bitmap_);
        DrvDisableSurface(dhpdev_);
        DrvDisablePDEV(dhpdev_);
        standin::DeleteDevice(hdev_);
        standin::CloseJob(job_, false);
        DrvDisableDriver();
    }
    // A copy would hold the same handles and release them a second time.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Ready() const { return pso_ != nullptr && bitmap_ != nullptr; }
    vdra::pcl5e::PDEV* Pdev() const { return vdra::pcl5e::PdevOf(dhpdev_); }
    SURFOBJ* Surface() const { return pso_; }
    SURFOBJ* Bitmap() const { return bitmap_; }

    // A fresh spooler job for the next page, so that the old one's bytes do
    // not pile up; returns what the old one received.
    std::size_t NextJob() {
        // The flush has to come before the count, or bytes still held in the driver's output
        // buffer would be missing from the page's size.
        vdra::pcl5e::FlushOutput(Pdev());
        const std::size_t bytes = standin::JobBytes(job_).size();
        standin::CloseJob(job_, false);
        job_ = standin::CreateJob(standin::JobConfig{});
        // The PDEV keeps its own copy of the job handle, so it must be pointed at the new job;
        // otherwise the next page would be written to the closed one.
        Pdev()->hPrinter = job_;
        return bytes;
    }

private:
    DRVENABLEDATA ded_{};
    vdra::DRIVER_DEVMODE dm_{};
    GDIINFO gdi_{};
    DEVINFO devinfo_{};
    HANDLE job_ = nullptr;
    HDEV hdev_ = nullptr;
    DHPDEV dhpdev_ = nullptr;
    HSURF hsurf_ = nullptr;
    // Looked up from hsurf_ and not released separately.
    SURFOBJ* pso_ = nullptr;
    SURFOBJ* bitmap_ = nullptr;
};

// Times are seconds per page and are turned into milliseconds when printed. driverSeconds is CPU
// time, the other times are wall-clock. ghostscriptSeconds stays empty unless a run succeeded,
// which keeps "no result" apart from a time of zero; ghostscriptNote then holds the reason, if
// there is one.
struct Results {
    double driverSeconds = 0;
    double halftoneSeconds = 0;
    double sendSeconds = 0;
    std::size_t driverBytes = 0;
    std::optional<double> ghostscriptSeconds;
    std::size_t ghostscriptBytes = 0;
    std::string ghostscriptNote;
};

Results& Summary() {
    static Results results;
    return results;
}

void BM_DriverHalftoneAndDeltaRow(benchmark::State& state) {
    Engine engine;
    if (!engine.Ready()) {
        state.SkipWithError("the driver or the page bitmap could not be set up");
        return;
    }
    // The staging buffer is the one full-page copy: 1 bit a pixel.
    const LONG stride = ((kWidth + 7) / 8 + 1) / 2 * 2;
    std::vector<BYTE> staging(static_cast<std::size_t>(stride) * kHeight);
    BITMAP bm{0, kWidth, kHeight, stride, 1, 1, nullptr};
    std::size_t bytes = 0;
    double halftoneSeconds = 0;
    double sendSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(staging.begin(), staging.end(), 0);
        state.ResumeTiming();
        RECTL target{0, 0, kWidth, kHeight};
        RECTL source{0, 0, kWidth, kHeight};
        const auto start = std::chrono::steady_clock::now();
        BOOL built = vdra::pcl5e::BuildMonoBitmap(engine.Surface(), engine.Bitmap(), nullptr, &target, &source,
                                                  staging.data(), &bm);
        const auto halftoned = std::chrono::steady_clock::now();
        BOOL sent =
            vdra::pcl5e::SendMonoBitmap(&target, &target, staging.data(), stride, kHeight, engine.Pdev(), kWidth);
        const auto done = std::chrono::steady_clock::now();
        halftoneSeconds += std::chrono::duration<double>(halftoned - start).count();
        sendSeconds += std::chrono::duration<double>(done - halftoned).count();
        state.PauseTiming();
        bytes = engine.NextJob();
        if (!built || !sent) {
            state.SkipWithError("the driver refused the page");
        }
        state.ResumeTiming();
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
    const double runs = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["halftone_ms"] = halftoneSeconds / runs * 1e3;
    state.counters["send_ms"] = sendSeconds / runs * 1e3;
    Summary().halftoneSeconds = halftoneSeconds / runs;
    Summary().sendSeconds = sendSeconds / runs;
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    Summary().driverBytes = bytes;
}

void BM_GhostscriptLjet4(benchmark::State& state) {
    bench::PrintWithGhostscript(state, "ljet4", Summary().ghostscriptBytes, Summary().ghostscriptNote);
}

// Keeps the mean time of each benchmark for the side-by-side summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Picks the times out of the finished runs, then passes all runs on to the base class, which
    // prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs and aggregates such as the mean of repetitions are left out. The test
            // for zero iterations also protects the divisions below.
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            // Matches on parts of the benchmark functions' names. Renaming one without changing
            // the text here would leave its time out of the summary.
            if (run.benchmark_name().find("Driver") != std::string::npos) {
                Summary().driverSeconds = cpu;
            } else if (run.benchmark_name().find("Ghostscript") != std::string::npos) {
                // Wall time, because Ghostscript works in a child process whose CPU time is not
                // part of this process's figure.
                Summary().ghostscriptSeconds = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

BENCHMARK(BM_DriverHalftoneAndDeltaRow)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// One iteration is one complete Ghostscript run. Real time is chosen because this process merely
// waits for the child.
BENCHMARK(BM_GhostscriptLjet4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the options it knows from argv, so what is left is a mistake
    // on the command line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Results& r = Summary();
    std::printf("\nOne 600-dpi Letter page, %ld x %ld pixels of 24 bits\n", static_cast<long>(kWidth),
                static_cast<long>(kHeight));
    std::printf("%-36s %12s %14s\n", "", "time (ms)", "output (bytes)");
    std::printf("%-36s %12.1f %14zu\n", "driver: halftone + delta row (CPU)", r.driverSeconds * 1e3, r.driverBytes);
    std::printf("%-36s %12.1f\n", "  of which halftone (wall)", r.halftoneSeconds * 1e3);
    std::printf("%-36s %12.1f\n", "  of which delta row, output (wall)", r.sendSeconds * 1e3);
    // If the command line filtered this benchmark out, both the time and the note are empty and
    // nothing is printed.
    if (r.ghostscriptSeconds) {
        std::printf("%-36s %12.1f %14zu\n", "Ghostscript ljet4 (wall, whole run)", *r.ghostscriptSeconds * 1e3,
                    r.ghostscriptBytes);
        // The ratio needs a driver result to divide by. A value of 2.00 means Ghostscript took
        // twice the time, or wrote twice the bytes.
        if (r.driverSeconds > 0 && r.driverBytes > 0) {
            std::printf("%-36s %12.2f %14.2f\n", "Ghostscript / driver", *r.ghostscriptSeconds / r.driverSeconds,
                        static_cast<double>(r.ghostscriptBytes) / static_cast<double>(r.driverBytes));
        }
    } else if (!r.ghostscriptNote.empty()) {
        std::printf("Ghostscript: %s\n", r.ghostscriptNote.c_str());
    }
    return 0;
}
