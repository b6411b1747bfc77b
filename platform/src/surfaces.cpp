// Devices, device surfaces and palettes.
#include <list>
#include <memory>

#include "internal.h"
#include "platform/engine.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

// Keeps devices, surfaces and palettes in lists and gives out the address of an element as its
// handle, which holds because std::list never moves its elements. Lookups walk a list and compare,
// so a handle is not followed before it is found. Associating a surface copies the device's dhpdev
// into it, so SetDevicePdev has to come first. Surfaces and palettes are also counted up and down
// in the accounts, which devices are not.
struct Device {
    DHPDEV dhpdev = nullptr;
};

struct Surface {
    SURFOBJ so{};
    standin::SurfaceState state;
};

struct Palette {
    ULONG mode = 0;
};

std::list<Device>& Devices() {
    static std::list<Device> devices;
    return devices;
}

std::list<Surface>& Surfaces() {
    static std::list<Surface> surfaces;
    return surfaces;
}

std::list<Palette>& Palettes() {
    static std::list<Palette> palettes;
    return palettes;
}

// Grows by one with each surface and is not wound back on deletion, so a new surface at a reused
// address still differs in iUniq.
ULONG gNextSurfaceUniq = 1;

Device* FindDevice(HDEV hdev) {
    for (Device& device : Devices()) {
        if (reinterpret_cast<HDEV>(&device) == hdev) {
            return &device;
        }
    }
    return nullptr;
}

Surface* FindSurface(HSURF hsurf) {
    for (Surface& surface : Surfaces()) {
        if (surface.so.hsurf == hsurf) {
            return &surface;
        }
    }
    return nullptr;
}

}  // namespace

namespace standin {

HDEV CreateDevice() {
    Devices().emplace_back();
    return reinterpret_cast<HDEV>(&Devices().back());
}

void DeleteDevice(HDEV hdev) {
    Devices().remove_if([&](const Device& d) { return reinterpret_cast<HDEV>(const_cast<Device*>(&d)) == hdev; });
}

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
    if (Device* device = FindDevice(hdev)) {
        device->dhpdev = dhpdev;
    }
}

SURFOBJ* SurfaceObject(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    return surface != nullptr ? &surface->so : nullptr;
}

// Gives a copy, so hooks or banding set later need another call. An unknown handle leaves state
// untouched.
bool GetSurfaceState(HSURF hsurf, SurfaceState& state) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        return false;
    }
    state = surface->state;
    return true;
}

}  // namespace standin

// A width or height of zero or less is refused before anything is added to the list or counted.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormat) {
    if (standin::ShouldFail(standin::Fault::DeviceSurface) || sizl.cx <= 0 || sizl.cy <= 0) {
        return nullptr;
    }
    Surfaces().emplace_back();
    Surface& surface = Surfaces().back();
    surface.so.dhsurf = dhsurf;
    surface.so.hsurf = reinterpret_cast<HSURF>(&surface);
    surface.so.sizlBitmap = sizl;
    surface.so.iBitmapFormat = iFormat;
    surface.so.iType = STYPE_DEVICE;
    surface.so.iUniq = gNextSurfaceUniq++;
    standin::detail::CountUp(standin::Account::Surfaces);
    return surface.so.hsurf;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr || standin::ShouldFail(standin::Fault::BandingMark)) {
        return FALSE;
    }
    surface->state.banding = true;
    return TRUE;
}

// Both handles must be known, and a failure leaves the surface unchanged. The hooks are stored for
// GetSurfaceState, from which the player learns which drawing calls the driver takes.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    Surface* surface = FindSurface(hsurf);
    Device* device = FindDevice(hdev);
    if (surface == nullptr || device == nullptr || standin::ShouldFail(standin::Fault::Associate)) {
        return FALSE;
    }
    surface->so.hdev = hdev;
    surface->so.dhpdev = device->dhpdev;
    surface->state.hooks = flHooks;
    surface->state.associated = true;
    return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        return FALSE;
    }
    // The comparison is by address, so exactly the element found above goes, and the count drops
    // once for it.
    Surfaces().remove_if([&](const Surface& s) { return &s == surface; });
    standin::detail::CountDown(standin::Account::Surfaces);
    return TRUE;
}

HPALETTE EngCreatePalette(ULONG iMode, ULONG /*cColors*/, ULONG* /*pulColors*/, FLONG /*flRed*/, FLONG /*flGreen*/,
                          FLONG /*flBlue*/) {
    if (standin::ShouldFail(standin::Fault::Palette)) {
        return nullptr;
    }
    Palettes().push_back(Palette{iMode});
    standin::detail::CountUp(standin::Account::Palettes);
    return reinterpret_cast<HPALETTE>(&Palettes().back());
}

// A handle that is not in the list returns FALSE without counting down, so deleting twice in a row
// cannot skew the account.
BOOL EngDeletePalette(HPALETTE hpal) {
    auto& palettes = Palettes();
    for (auto it = palettes.begin(); it != palettes.end(); ++it) {
        if (reinterpret_cast<HPALETTE>(&*it) == hpal) {
            palettes.erase(it);
            standin::detail::CountDown(standin::Account::Palettes);
            return TRUE;
        }
    }
    return FALSE;
}

namespace standin {

void ResetForTest() {
    ClearFaults();
    SetCodePages(437, 1252);
    srand15(1);
    ClearEnvironmentOverlay();
    SetAllUsersFolder(nullptr);
    ResetFallbacks();
    SetTraceSink(nullptr);
}

}  // namespace standin
