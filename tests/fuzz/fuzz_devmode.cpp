// A settings record of any bytes through the driver's merge and validation:
// DrvEnablePDEV takes it, and a PDEV of the defaults is reset into it. The
// block has exactly the size the record claims (never less than the header
// that states it), so a read past it shows under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/ddi.h"
#include "platform/standin.h"

namespace {

constexpr std::size_t kHeaderSize = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

DHPDEV Enable(HANDLE job, HDEV hdev, const DEVMODEW* record) {
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[6] = {};
    char16_t port[] = u"LPT1:";
    DHPDEV pdev = DrvEnablePDEV(const_cast<DEVMODEW*>(record), port, 6, patterns, sizeof(gdi),
                                reinterpret_cast<ULONG*>(&gdi), sizeof(devinfo), &devinfo, hdev, nullptr, job);
    if (pdev != nullptr) {
        standin::SetDevicePdev(hdev, pdev);
        DrvCompletePDEV(pdev, hdev);
    }
    return pdev;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WORD claimedSize = 0;
    WORD claimedExtra = 0;
    if (size >= kHeaderSize) {
        std::memcpy(&claimedSize, data + offsetof(DEVMODEW, dmSize), sizeof(WORD));
        std::memcpy(&claimedExtra, data + offsetof(DEVMODEW, dmDriverExtra), sizeof(WORD));
    }
    std::size_t blockSize = std::size_t{claimedSize} + claimedExtra;
    if (blockSize < kHeaderSize) {
        blockSize = kHeaderSize;
    }
    std::unique_ptr<BYTE[]> block(new BYTE[blockSize]());
    std::memcpy(block.get(), data, size < blockSize ? size : blockSize);
    std::memcpy(block.get() + offsetof(DEVMODEW, dmSize), &claimedSize, sizeof(WORD));
    std::memcpy(block.get() + offsetof(DEVMODEW, dmDriverExtra), &claimedExtra, sizeof(WORD));
    const auto* record = reinterpret_cast<const DEVMODEW*>(block.get());

    const standin::AccountSnapshot before = standin::TakeSnapshot();
    DRVENABLEDATA ded{};
    if (!DrvEnableDriver(0x30000, sizeof(ded), &ded)) {
        std::abort();
    }
    HANDLE job = standin::CreateJob(standin::JobConfig{});
    HDEV hdev = standin::CreateDevice();
    // The driver never refuses a record: what it cannot use stays default.
    DHPDEV pdev = Enable(job, hdev, record);
    if (pdev == nullptr) {
        std::abort();
    }
    if (DrvEnableSurface(pdev) != nullptr) {
        DrvDisableSurface(pdev);
    }
    HDEV oldDevice = standin::CreateDevice();
    DHPDEV old = Enable(job, oldDevice, nullptr);
    if (old == nullptr) {
        std::abort();
    }
    DrvResetPDEV(old, pdev);
    DrvDisablePDEV(old);
    DrvDisablePDEV(pdev);
    standin::DeleteDevice(oldDevice);
    standin::DeleteDevice(hdev);
    standin::CloseJob(job, false);
    DrvDisableDriver();
    if (!(before == standin::TakeSnapshot())) {
        std::abort();
    }
    return 0;
}
