// One 600-dpi Letter page of 24-bit pixels (the page of the PCL5e
// benchmark) through the PCL XL driver's image path: grey conversion,
// run-length rows and the stream encoder, its bytes counted as they leave
// the stream, once as one image among many on a PDEV that keeps its image
// blocks and once as the only image of a document, which gets and frees
// them; beside it Ghostscript's pxlmono device prints the same page from a
// PostScript file that draws it at 1:1, 600 dpi. The times and output sizes
// are printed side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ddi.h"
#include "common/settings_defaults.h"
#include "letter_page.h"
#include "pclxl/images.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_stream.h"
#include "platform/standin.h"
#include "programs.h"

namespace {

namespace fs = std::filesystem;

using bench::kHeight;
using bench::kWidth;
using bench::Page;

std::size_t gStreamBytes = 0;
// A 64-bit FNV-1a hash of what left, for telling that faster code sends the
// same bytes.
std::uint64_t gStreamHash = 0;
bool gHashing = false;

// The stream's callback: counts (and, for one page, hashes) what leaves and
// empties the buffer.
void CountOutput(vdra::pclxl::XL_STREAM* pStream, DWORD /*dwUser*/, BYTE* pBuffer, LONG cbUsed) {
    gStreamBytes += static_cast<std::size_t>(cbUsed);
    if (gHashing) {
        for (LONG i = 0; i < cbUsed; ++i) {
            gStreamHash = (gStreamHash ^ pBuffer[i]) * 0x100000001B3ull;
        }
    }
    pStream->cbUsed = 0;
}

// The engine's side: the driver enabled on a device with a surface and a
// page started, and the page as the engine's bottom-up 24-bpp bitmap.
class Engine {
public:
    Engine() {
        standin::ResetForTest();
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
        std::u16string name = u"bench";
        started_ = pso_ != nullptr && DrvStartDoc(pso_, name.data(), 1) && DrvStartPage(pso_);
        if (started_ && Pdev()->pStream != nullptr) {
            // What the page sends is counted, not kept.
            vdra::pclxl::XL_FlushStreamBuffer(Pdev()->pStream);
            Pdev()->pStream->pfnOutput = CountOutput;
        }
        bitmap_ = standin::CreateBitmap(SIZEL{kWidth, kHeight}, BMF_24BPP);
        const std::vector<std::uint8_t>& rgb = Page();
        for (LONG y = 0; y < kHeight && bitmap_ != nullptr; ++y) {
            std::uint8_t* row = standin::BitmapRow(bitmap_, y);
            const std::uint8_t* in = &rgb[static_cast<std::size_t>(y) * kWidth * 3];
            for (LONG x = 0; x < kWidth; ++x) {
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        }
    }
    ~Engine() {
        standin::DeleteBitmap(bitmap_);
        if (started_) {
            Pdev()->pStream->pfnOutput = vdra::pclxl::XL_StreamOutput;
            DrvSendPage(pso_);
            DrvEndDoc(pso_, 0);
        }
        DrvDisableSurface(dhpdev_);
        DrvDisablePDEV(dhpdev_);
        standin::DeleteDevice(hdev_);
        standin::CloseJob(job_, false);
        DrvDisableDriver();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Ready() const { return started_ && bitmap_ != nullptr && Pdev()->pStream != nullptr; }
    vdra::pclxl::PDEV* Pdev() const { return vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev_)); }
    SURFOBJ* Bitmap() const { return bitmap_; }

private:
    DRVENABLEDATA ded_{};
    vdra::DRIVER_DEVMODE dm_{};
    GDIINFO gdi_{};
    DEVINFO devinfo_{};
    HANDLE job_ = nullptr;
    HDEV hdev_ = nullptr;
    DHPDEV dhpdev_ = nullptr;
    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    SURFOBJ* bitmap_ = nullptr;
    bool started_ = false;
};

struct Results {
    double driverSeconds = 0;
    double firstImageSeconds = 0;
    std::size_t driverBytes = 0;
    std::uint64_t driverHash = 0;
    std::optional<double> ghostscriptSeconds;
    std::size_t ghostscriptBytes = 0;
    std::string ghostscriptNote;
};

Results& Summary() {
    static Results results;
    return results;
}

// The page sent again and again on one PDEV, which keeps its image blocks
// from one image to the next (a document of many images); with
// freeEachTime the blocks are freed after each image, so that every image
// pays for getting them (a document of one image).
void SendPages(benchmark::State& state, bool freeEachTime) {
    Engine engine;
    if (!engine.Ready()) {
        state.SkipWithError("the driver or the page bitmap could not be set up");
        return;
    }
    const RECTL page{0, 0, kWidth, kHeight};
    // One page hashed before the timed ones.
    gStreamHash = 0xCBF29CE484222325ull;
    gHashing = true;
    vdra::pclxl::SendBitmap(engine.Bitmap(), nullptr, &page, &page, engine.Pdev());
    vdra::pclxl::XL_FlushStreamBuffer(engine.Pdev()->pStream);
    gHashing = false;
    Summary().driverHash = gStreamHash;
    if (freeEachTime) {
        vdra::pclxl::XL_FreeImageBlocks(engine.Pdev());
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        gStreamBytes = 0;
        const BOOL sent = vdra::pclxl::SendBitmap(engine.Bitmap(), nullptr, &page, &page, engine.Pdev());
        vdra::pclxl::XL_FlushStreamBuffer(engine.Pdev()->pStream);
        if (freeEachTime) {
            vdra::pclxl::XL_FreeImageBlocks(engine.Pdev());
        }
        bytes = gStreamBytes;
        if (!sent) {
            state.SkipWithError("the driver refused the page");
            break;
        }
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    Summary().driverBytes = bytes;
}

void BM_DriverXlImage(benchmark::State& state) { SendPages(state, false); }
void BM_DriverXlImageFirstOfDocument(benchmark::State& state) { SendPages(state, true); }

void BM_GhostscriptPxlmono(benchmark::State& state) {
    bench::PrintWithGhostscript(state, "pxlmono", Summary().ghostscriptBytes, Summary().ghostscriptNote);
}

// Keeps the mean time of each benchmark for the side-by-side summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (run.benchmark_name().find("FirstOfDocument") != std::string::npos) {
                Summary().firstImageSeconds = cpu;
            } else if (run.benchmark_name().find("Driver") != std::string::npos) {
                Summary().driverSeconds = cpu;
            } else if (run.benchmark_name().find("Ghostscript") != std::string::npos) {
                Summary().ghostscriptSeconds = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

BENCHMARK(BM_DriverXlImage)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DriverXlImageFirstOfDocument)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GhostscriptPxlmono)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Results& r = Summary();
    const double pixels = static_cast<double>(kWidth) * kHeight;
    std::printf("\nOne 600-dpi Letter page, %ld x %ld pixels of 24 bits\n", static_cast<long>(kWidth),
                static_cast<long>(kHeight));
    std::printf("%-38s %12s %14s %10s\n", "", "time (ms)", "output (bytes)", "ns/pixel");
    std::printf("%-38s %12.1f %14zu %10.2f\n", "driver: grey + run-length image (CPU)", r.driverSeconds * 1e3,
                r.driverBytes, r.driverSeconds * 1e9 / pixels);
    if (r.firstImageSeconds > 0) {
        std::printf("%-38s %12.1f %14s %10.2f\n", "  the same, blocks got and freed (CPU)", r.firstImageSeconds * 1e3,
                    "", r.firstImageSeconds * 1e9 / pixels);
    }
    std::printf("%-38s %12s %14llx\n", "driver output hash (FNV-1a)", "",
                static_cast<unsigned long long>(r.driverHash));
    if (r.ghostscriptSeconds) {
        std::printf("%-38s %12.1f %14zu %10.2f\n", "Ghostscript pxlmono (wall, whole run)", *r.ghostscriptSeconds * 1e3,
                    r.ghostscriptBytes, *r.ghostscriptSeconds * 1e9 / pixels);
        if (r.driverSeconds > 0 && r.driverBytes > 0) {
            std::printf("%-38s %12.2f %14.2f\n", "Ghostscript / driver", *r.ghostscriptSeconds / r.driverSeconds,
                        static_cast<double>(r.ghostscriptBytes) / static_cast<double>(r.driverBytes));
        }
    } else if (!r.ghostscriptNote.empty()) {
        std::printf("Ghostscript: %s\n", r.ghostscriptNote.c_str());
    }
    return 0;
}
