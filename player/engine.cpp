#include "engine.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ddi.h"
#include "common/settings_defaults.h"
#include "common/variant.h"
#include "ddi_table.h"
#include "image_blit.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "printable.h"
#include "resident_text.h"
#include "settings_fields.h"
#include "shape_drawing.h"
#include "truetype_text.h"

namespace player {
namespace {

constexpr ULONG kEngineVersion = 0x30000;
constexpr ULONG kPatternCount = 6;

using PFN_DllEntryPoint = decltype(&DllEntryPoint);
using PFN_DrvEnableDriver = decltype(&DrvEnableDriver);
using PFN_DrvDisableDriver = decltype(&DrvDisableDriver);
using PFN_DrvQueryDriverInfo = decltype(&DrvQueryDriverInfo);

std::string Interruption() { return "the job was interrupted by signal " + std::to_string(standin::JobSignal()); }

// The SURFOBJ of the device surface as the engine hands it to the driver.
SURFOBJ* DeviceSurface(HSURF hsurf) { return standin::SurfaceObject(hsurf); }

class Job {
public:
    Job(const JobOptions& options, const vdra::DRIVER_DEVMODE& dm, const JobScript& script)
        : m_options(options), m_dm(dm), m_script(script) {}

    bool Run(std::string& error);
    // Ends whatever the run started, in the engine's order; the output is
    // kept only when commit is true and the spooler took every byte.
    bool Cleanup(bool commit, std::string& error);

private:
    bool StartDriver(std::string& error);
    bool EnableDevice(std::string& error);
    bool PrintPages(std::string& error);
    // Settings changed between pages: a new device for the pages from here
    // on, the old one reset into it and disabled.
    bool ResetDevice(const std::vector<SettingChange>& changes, std::string& error);
    bool PrintPage(std::size_t index, std::string& error);

    const JobOptions& m_options;
    vdra::DRIVER_DEVMODE m_dm;
    const JobScript& m_script;

    standin::DriverLibrary m_library;
    bool m_attached = false;
    bool m_driverEnabled = false;
    DdiTable m_ddi;
    HANDLE m_spoolerJob = nullptr;
    HDEV m_hdev = nullptr;
    DHPDEV m_pdev = nullptr;
    HSURF m_hsurf = nullptr;
    bool m_docStarted = false;
    GDIINFO m_gdi{};
    DEVINFO m_devinfo{};
    standin::SurfaceState m_surfaceState;
    std::unique_ptr<ResidentText> m_text;
    std::unique_ptr<TrueTypeText> m_truetype;
    std::unique_ptr<ImageBlits> m_images;
    std::unique_ptr<ShapeDrawing> m_shapes;
    // The driver's function table, for the engine's calls back into it.
    DRVENABLEDATA m_ded{};
    // Drawing calls the driver refused; the job then fails as a whole.
    std::vector<std::string> m_refused;

    void DrawPage(SURFOBJ* pso, const ScriptPage& page, LONG bandTop, LONG bandHeight);
};

void Job::DrawPage(SURFOBJ* pso, const ScriptPage& page, LONG bandTop, LONG bandHeight) {
    if (m_text == nullptr) {
        LONG dpi = m_dm.dmPublic.dmPrintQuality == 300 ? 300 : 600;
        RECTL surface{0, 0, static_cast<LONG>(m_gdi.ulHorzRes), static_cast<LONG>(m_gdi.ulVertRes)};
        m_text = std::make_unique<ResidentText>(m_ddi, m_pdev, m_devinfo.cFonts, dpi, surface);
        m_truetype = std::make_unique<TrueTypeText>(m_ddi, m_pdev, dpi);
    }
    if (m_images == nullptr) {
        m_images = std::make_unique<ImageBlits>(m_ddi);
    }
    if (m_shapes == nullptr) {
        RECTL whole{0, 0, static_cast<LONG>(m_gdi.ulHorzRes), static_cast<LONG>(m_gdi.ulVertRes)};
        m_shapes = std::make_unique<ShapeDrawing>(m_ddi, m_surfaceState.hooks, m_devinfo.flGraphicsCaps, whole);
    }
    // Pictures, shapes and strings go to the driver in the order of their
    // lines.
    std::size_t nextImage = 0;
    std::size_t nextShape = 0;
    auto drawImagesBefore = [&](int line) {
        RECTL surface{0, 0, static_cast<LONG>(m_gdi.ulHorzRes),
                      bandHeight > 0 ? bandHeight : static_cast<LONG>(m_gdi.ulVertRes)};
        for (;;) {
            if (standin::Interrupted()) {
                return;
            }
            const bool image = nextImage < page.images.size() && page.images[nextImage].line < line;
            const bool shape = nextShape < page.shapes.size() && page.shapes[nextShape].line < line;
            if (!image && !shape) {
                break;
            }
            std::string message;
            if (image && (!shape || page.images[nextImage].line < page.shapes[nextShape].line)) {
                if (!m_images->Draw(pso, page.images[nextImage++], bandTop, surface, message)) {
                    m_refused.push_back(message);
                }
            } else if (!m_shapes->Draw(pso, page.shapes[nextShape++], bandTop, surface, message)) {
                m_refused.push_back(message);
            }
        }
    };
    for (const TextCall& call : page.texts) {
        drawImagesBefore(call.line);
        if (standin::Interrupted()) {
            return;
        }
        // Each string is laid out in every band, turned as it is, and drawn
        // in the bands it reaches.
        std::string message;
        if (call.truetype) {
            const RECTL surface{0, 0, static_cast<LONG>(m_gdi.ulHorzRes),
                                bandHeight > 0 ? bandHeight : static_cast<LONG>(m_gdi.ulVertRes)};
            switch (m_truetype->Draw(pso, call, bandTop, surface, bandHeight > 0, message)) {
                case TrueTypeText::Result::Drawn:
                    break;
                case TrueTypeText::Result::DrawnByEngine:
                    std::fprintf(stderr, "vdraprint: %s\n", message.c_str());
                    break;
                case TrueTypeText::Result::Failed:
                    m_refused.push_back(message);
                    break;
            }
            continue;
        }
        switch (m_text->Draw(pso, call, bandTop, bandHeight, message)) {
            case ResidentText::Result::Drawn:
                break;
            case ResidentText::Result::NotAvailable:
                if (bandTop == 0) {
                    std::fprintf(stderr, "vdraprint: %s\n", Printable(message).c_str());
                }
                break;
            case ResidentText::Result::Refused:
                m_refused.push_back(message);
                break;
        }
    }
    drawImagesBefore(INT_MAX);
}

bool Job::StartDriver(std::string& error) {
    if (!standin::LoadDriverLibrary("", m_options.driver, m_library, error)) {
        return false;
    }
    auto entry = reinterpret_cast<PFN_DllEntryPoint>(standin::DriverSymbol(m_library, "DllEntryPoint"));
    auto queryInfo = reinterpret_cast<PFN_DrvQueryDriverInfo>(standin::DriverSymbol(m_library, "DrvQueryDriverInfo"));
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(standin::DriverSymbol(m_library, "DrvEnableDriver"));
    if (entry == nullptr || queryInfo == nullptr || enable == nullptr) {
        error = "driver library " + m_options.driver + " lacks a driver entry point";
        return false;
    }
    entry(reinterpret_cast<HINSTANCE>(m_library.module), 1, nullptr);
    m_attached = true;
    DWORD mode = 0;
    DWORD needed = 0;
    if (!queryInfo(DRVQUERY_USERMODE, &mode, sizeof(mode), &needed) || mode != 1) {
        error = "the driver does not say it runs in user mode";
        return false;
    }
    DRVENABLEDATA ded{};
    if (!enable(kEngineVersion, sizeof(ded), &ded)) {
        error = "DrvEnableDriver failed";
        return false;
    }
    m_driverEnabled = true;
    const vdra::VARIANT_FACTS* variant = vdra::FindVariant(m_options.driver);
    ULONG expected = variant != nullptr && variant->language == vdra::DriverLanguage::Pcl5e ? 26 : 25;
    if (ded.iDriverVersion != 0x20000 || ded.c != expected || ded.pdrvfn == nullptr) {
        error = "DrvEnableDriver handed over an unexpected function table";
        return false;
    }
    m_ddi.Load(ded);
    m_ded = ded;
    return true;
}

bool Job::EnableDevice(std::string& error) {
    auto enablePdev = m_ddi.Get<decltype(&DrvEnablePDEV)>(INDEX_DrvEnablePDEV);
    auto completePdev = m_ddi.Get<decltype(&DrvCompletePDEV)>(INDEX_DrvCompletePDEV);
    auto enableSurface = m_ddi.Get<decltype(&DrvEnableSurface)>(INDEX_DrvEnableSurface);
    if (enablePdev == nullptr || completePdev == nullptr || enableSurface == nullptr) {
        error = "the function table lacks a frame entry";
        return false;
    }
    // Kept in the member at once, so Cleanup can delete the device even if the driver refuses it
    // below.
    m_hdev = standin::CreateDevice();
    standin::SetDeviceFunctions(m_hdev, m_ded);
    std::u16string port = u"LPT1:";
    std::u16string deviceName = u"vdraprint";
    HSURF patterns[kPatternCount] = {};
    m_pdev = enablePdev(&m_dm.dmPublic, port.data(), kPatternCount, patterns, sizeof(m_gdi),
                        reinterpret_cast<ULONG*>(&m_gdi), sizeof(m_devinfo), &m_devinfo, m_hdev, deviceName.data(),
                        m_spoolerJob);
    if (m_pdev == nullptr) {
        error = "DrvEnablePDEV refused the device";
        return false;
    }
    // Must come before DrvEnableSurface: a driver that associates its surface there gets dhpdev
    // copied from the device at that moment.
    standin::SetDevicePdev(m_hdev, m_pdev);
    completePdev(m_pdev, m_hdev);
    m_hsurf = enableSurface(m_pdev);
    if (m_hsurf == nullptr) {
        error = "DrvEnableSurface failed";
        return false;
    }
    // A copy taken after the driver has set up its surface. Its banding flag chooses the path in
    // PrintPage, and its hooks go to the shape drawing.
    standin::GetSurfaceState(m_hsurf, m_surfaceState);
    return true;
}

bool Job::PrintPage(std::size_t index, std::string& error) {
    SURFOBJ* pso = DeviceSurface(m_hsurf);
    auto startPage = m_ddi.Get<decltype(&DrvStartPage)>(INDEX_DrvStartPage);
    auto sendPage = m_ddi.Get<decltype(&DrvSendPage)>(INDEX_DrvSendPage);
    auto startBanding = m_ddi.Get<decltype(&DrvStartBanding)>(INDEX_DrvStartBanding);
    auto nextBand = m_ddi.Get<decltype(&DrvNextBand)>(INDEX_DrvNextBand);
    std::string where = "page " + std::to_string(index + 1);
    if (!startPage(pso)) {
        error = "the driver refused to start " + where;
        return false;
    }
    if (m_surfaceState.banding) {
        POINTL origin{};
        if (!startBanding(pso, &origin)) {
            error = "DrvStartBanding failed on " + where;
            return false;
        }
        // A page never needs more bands than its height allows; a driver
        // that does not end the walk must not hang the player.
        long limit = static_cast<long>(m_gdi.ulVertRes) / 1100 + 3;
        for (long band = 0;; ++band) {
            if (band > limit) {
                error = "the driver's band walk does not end on " + where;
                return false;
            }
            DrawPage(pso, m_script.pages[index], origin.y, 1100);
            if (standin::Interrupted()) {
                error = Interruption();
                return false;
            }
            if (!nextBand(pso, &origin)) {
                error = "DrvNextBand failed on " + where;
                return false;
            }
            if (origin.x == -1 && origin.y == -1) {
                break;
            }
        }
        return true;
    }
    DrawPage(pso, m_script.pages[index], 0, 0);
    if (standin::Interrupted()) {
        error = Interruption();
        return false;
    }
    if (!sendPage(pso)) {
        error = "the driver failed to send " + where;
        return false;
    }
    return true;
}

bool Job::ResetDevice(const std::vector<SettingChange>& changes, std::string& error) {
    for (const SettingChange& change : changes) {
        if (!SetField(m_dm, change.name, change.value, error)) {
            error = "line " + std::to_string(change.line) + ": " + error;
            return false;
        }
    }
    auto enablePdev = m_ddi.Get<decltype(&DrvEnablePDEV)>(INDEX_DrvEnablePDEV);
    auto resetPdev = m_ddi.Get<decltype(&DrvResetPDEV)>(INDEX_DrvResetPDEV);
    auto completePdev = m_ddi.Get<decltype(&DrvCompletePDEV)>(INDEX_DrvCompletePDEV);
    auto enableSurface = m_ddi.Get<decltype(&DrvEnableSurface)>(INDEX_DrvEnableSurface);
    auto disableSurface = m_ddi.Get<decltype(&DrvDisableSurface)>(INDEX_DrvDisableSurface);
    auto disablePdev = m_ddi.Get<decltype(&DrvDisablePDEV)>(INDEX_DrvDisablePDEV);
    auto startDoc = m_ddi.Get<decltype(&DrvStartDoc)>(INDEX_DrvStartDoc);
    HDEV hdev = standin::CreateDevice();
    standin::SetDeviceFunctions(hdev, m_ded);
    std::u16string port = u"LPT1:";
    std::u16string deviceName = u"vdraprint";
    HSURF patterns[kPatternCount] = {};
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV pdev =
        enablePdev(&m_dm.dmPublic, port.data(), kPatternCount, patterns, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                   sizeof(devinfo), &devinfo, hdev, deviceName.data(), m_spoolerJob);
    if (pdev == nullptr) {
        standin::ClearDeviceFunctions(hdev);
        standin::DeleteDevice(hdev);
        error = "DrvEnablePDEV refused the new settings";
        return false;
    }
    standin::SetDevicePdev(hdev, pdev);
    if (!resetPdev(m_pdev, pdev)) {
        disablePdev(pdev);
        standin::ClearDeviceFunctions(hdev);
        standin::DeleteDevice(hdev);
        error = "DrvResetPDEV failed";
        return false;
    }
    completePdev(pdev, hdev);
    HSURF hsurf = enableSurface(pdev);
    // The old device goes, whether or not the new surface could be had.
    m_text.reset();
    m_truetype.reset();
    m_shapes.reset();
    disableSurface(m_pdev);
    disablePdev(m_pdev);
    standin::ClearDeviceFunctions(m_hdev);
    standin::DeleteDevice(m_hdev);
    m_pdev = pdev;
    m_hdev = hdev;
    m_hsurf = hsurf;
    m_gdi = gdi;
    m_devinfo = devinfo;
    if (hsurf == nullptr) {
        error = "DrvEnableSurface failed for the new settings";
        return false;
    }
    standin::GetSurfaceState(hsurf, m_surfaceState);
    std::u16string docName(m_options.documentName.begin(), m_options.documentName.end());
    // The same document goes on: the driver takes this as its continuation.
    if (!startDoc(DeviceSurface(m_hsurf), docName.data(), standin::JobId(m_spoolerJob))) {
        error = "the driver refused to continue the document after the reset";
        return false;
    }
    return true;
}

bool Job::PrintPages(std::string& error) {
    auto startDoc = m_ddi.Get<decltype(&DrvStartDoc)>(INDEX_DrvStartDoc);
    auto endDoc = m_ddi.Get<decltype(&DrvEndDoc)>(INDEX_DrvEndDoc);
    std::u16string docName(m_options.documentName.begin(), m_options.documentName.end());
    if (!startDoc(DeviceSurface(m_hsurf), docName.data(), standin::JobId(m_spoolerJob))) {
        error = "the driver refused to start the document (DrvStartDoc failed)";
        return false;
    }
    m_docStarted = true;
    for (std::size_t i = 0; i < m_script.pages.size(); ++i) {
        if (standin::Interrupted()) {
            error = Interruption();
            return false;
        }
        if (m_options.progress) {
            std::fprintf(stderr, "vdraprint: page %zu of %zu\n", i + 1, m_script.pages.size());
        }
        if (i > 0 && !m_script.pages[i].settings.empty() && !ResetDevice(m_script.pages[i].settings, error)) {
            return false;
        }
        if (!PrintPage(i, error)) {
            return false;
        }
    }
    if (standin::Interrupted()) {
        error = Interruption();
        return false;
    }
    m_docStarted = false;
    if (!endDoc(DeviceSurface(m_hsurf), 0)) {
        error = "the driver failed to end the document (DrvEndDoc failed)";
        return false;
    }
    if (!m_refused.empty()) {
        error = m_refused.front();
        if (m_refused.size() > 1) {
            error += " (and " + std::to_string(m_refused.size() - 1) + " more refused call(s))";
        }
        return false;
    }
    return true;
}

bool Job::Run(std::string& error) {
    // The random numbers only name the page store's folder and files, which
    // never reach the stream: a seed of the run's own keeps other users
    // from making those names before the job does.
    srand15(standin::RunSeed());
    // What the driver leaves to the engine is drawn, not only recorded.
    standin::SetFallbackMode(standin::FallbackMode::Render);
    standin::JobConfig config;
    config.outputPath = m_options.outputPath;
    std::string reason;
    m_spoolerJob = standin::CreateJob(config, &reason);
    if (m_spoolerJob == nullptr) {
        error = reason.empty() ? "cannot create the output file " + m_options.outputPath : reason;
        return false;
    }
    return StartDriver(error) && EnableDevice(error) && PrintPages(error);
}

bool Job::Cleanup(bool commit, std::string& error) {
    m_text.reset();
    m_truetype.reset();
    m_images.reset();
    m_shapes.reset();
    standin::ResetFallbacks();
    if (m_docStarted) {
        if (auto endDoc = m_ddi.Get<decltype(&DrvEndDoc)>(INDEX_DrvEndDoc)) {
            endDoc(DeviceSurface(m_hsurf), ED_ABORTDOC);
        }
    }
    if (m_hsurf != nullptr) {
        m_ddi.Get<decltype(&DrvDisableSurface)>(INDEX_DrvDisableSurface)(m_pdev);
        m_hsurf = nullptr;
    }
    if (m_pdev != nullptr) {
        m_ddi.Get<decltype(&DrvDisablePDEV)>(INDEX_DrvDisablePDEV)(m_pdev);
        m_pdev = nullptr;
    }
    if (m_hdev != nullptr) {
        standin::ClearDeviceFunctions(m_hdev);
        standin::DeleteDevice(m_hdev);
        m_hdev = nullptr;
    }
    if (m_driverEnabled) {
        if (auto disable =
                reinterpret_cast<PFN_DrvDisableDriver>(standin::DriverSymbol(m_library, "DrvDisableDriver"))) {
            disable();
        }
        m_driverEnabled = false;
    }
    if (m_attached) {
        if (auto entry = reinterpret_cast<PFN_DllEntryPoint>(standin::DriverSymbol(m_library, "DllEntryPoint"))) {
            entry(reinterpret_cast<HINSTANCE>(m_library.module), 0, nullptr);
        }
        m_attached = false;
    }
    standin::UnloadDriverLibrary(m_library);
    if (m_spoolerJob == nullptr) {
        return false;
    }
    bool written = !standin::JobHadWriteFailure(m_spoolerJob);
    const bool interrupted = standin::Interrupted();
    std::string closeError;
    bool closed = standin::CloseJob(m_spoolerJob, commit && written && !interrupted, &closeError);
    m_spoolerJob = nullptr;
    if (commit && interrupted) {
        error = Interruption();
        return false;
    }
    if (commit && (!written || !closed)) {
        error = closeError.empty() ? "the output could not be written" : closeError;
        return false;
    }
    // A page the driver could not send because the output failed: the
    // output's own reason says more.
    if (!written && !closeError.empty()) {
        error = closeError;
    }
    return commit;
}

}  // namespace

bool IsDriverName(const std::string& name) { return vdra::FindVariant(name) != nullptr; }

// Tries the changes in page order on a scratch copy, so each is checked on top of the earlier
// ones, as ResetDevice will apply them. The caller's dm stays unchanged.
bool CheckScriptSettings(const JobScript& script, const vdra::DRIVER_DEVMODE& dm, std::string& error) {
    vdra::DRIVER_DEVMODE scratch = dm;
    for (const ScriptPage& page : script.pages) {
        for (const SettingChange& change : page.settings) {
            if (!SetField(scratch, change.name, change.value, error)) {
                error = "line " + std::to_string(change.line) + ": " + error;
                return false;
            }
        }
    }
    return true;
}

bool BuildDevmode(const JobOptions& options, vdra::DRIVER_DEVMODE& dm, std::string& error) {
    bool isLetter = standin::AnsiCodePage() == 1252;
    const vdra::VARIANT_FACTS* variant = vdra::FindVariant(options.driver);
    if (variant == nullptr) {
        error = "unknown driver '" + options.driver + "'";
        return false;
    }
    vdra::FillDefaultSettings(&dm, isLetter, variant->iModelOption);
    for (const auto& [name, value] : options.settings) {
        if (!SetField(dm, name, value, error)) {
            return false;
        }
    }
    return true;
}

int PlayJob(const JobOptions& options, const vdra::DRIVER_DEVMODE& dm, const JobScript& script, std::string& error) {
    standin::AccountSnapshot before = standin::TakeSnapshot();
    bool ok;
    {
        Job job(options, dm, script);
        ok = job.Run(error);
        // Cleanup stands on the left of && so that it runs even when ok is already false.
        ok = job.Cleanup(ok, error) && ok;
    }
    // Taken after the block has destroyed the Job, so that nothing its members held is counted
    // against the driver. The comparison is made only for a successful job, which keeps an earlier
    // error message from being replaced.
    standin::AccountSnapshot after = standin::TakeSnapshot();
    if (ok && !(before == after)) {
        error = "the driver left resources behind: " + standin::DescribeDifference(before, after);
        return 1;
    }
    return ok ? 0 : 1;
}

}  // namespace player
