// Controls of the platform stand-in for the job player and the tests: the
// fault plan, the accounting, the code pages, the module registry, spooler
// jobs, devices and surfaces. Driver code never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/module_image.h"
#include "platform/types.h"

namespace standin {

// ---- Fault plan ----------------------------------------------------------
enum class Fault {
    GlobalAlloc,
    GlyphSet,
    Palette,
    DeviceSurface,
    BandingMark,
    Associate,
    LoadLibrary,
    FindResource,
    LoadResource,
    WritePrinter,
    GetPrinter,
    GetPrinterDriver,
    ProfileRead,
    // FONTOBJ_pifi gives NULL.
    FontPifi,
    // FONTOBJ_pxoGetXform gives NULL.
    FontTransform,
    // CreateFileA/W: the k-th call fails (5) and touches no file.
    FileCreate,
    // ReadFile: the k-th call on a readable handle fails (30).
    FileRead,
    // WriteFile: the k-th call on a writable handle fails (29), nothing written.
    FileWrite,
    // WriteFile: the k-th call writes only the first half of its bytes and
    // reports TRUE with that count.
    FileShortWrite,
    // DeleteFileW: the k-th call fails (5) and the file stays.
    FileDelete,
    // CreateDirectoryW: the k-th call fails (5).
    DirectoryCreate,
    // LoadLibraryW of "USERENV.DLL": the k-th load gives NULL (126).
    UserEnvModule,
    // GetProcAddress on "USERENV.DLL": the k-th look-up gives NULL.
    UserEnvEntry,
    Count
};

// The ordinal-th call of that kind after arming fails (1 is the next call);
// with andAfter every later one fails as well.
void ArmFault(Fault kind, unsigned ordinal, bool andAfter = false);
void ClearFaults();
// Counts the calls of a kind since arming; used by the stand-in itself.
bool ShouldFail(Fault kind);
// How many calls of a kind were made since the last ClearFaults.
unsigned CallCount(Fault kind);

// ---- Accounting -----------------------------------------------------------
enum class Account {
    GlobalBlocks,
    EngineBlocks,
    Surfaces,
    Palettes,
    GlyphSets,
    ModuleRefs,
    OpenFiles,
    SpoolerJobs,
    Count
};

long LiveCount(Account kind);

struct AccountSnapshot {
    long counts[static_cast<int>(Account::Count)];
    bool operator==(const AccountSnapshot& other) const;
};
AccountSnapshot TakeSnapshot();
std::string DescribeDifference(const AccountSnapshot& before, const AccountSnapshot& after);

// ---- Code pages -------------------------------------------------------------
void SetCodePages(USHORT oem, USHORT ansi);
USHORT AnsiCodePage();

// ---- Modules --------------------------------------------------------------------
// RegisterModule and UnregisterModule: platform/module_image.h.
// The resource of that type and name of the named module counts as missing
// until cleared.
void SetResourceMissing(const char16_t* module, ULONG type, ULONG name, bool missing);
// The module handle of a registered name without taking a reference, or NULL.
HMODULE FindModule(const char16_t* name);

// ---- Driver libraries --------------------------------------------------------------
struct DriverLibrary {
    void* handle = nullptr;
    HMODULE module = nullptr;
    std::string name;
};

// Loads NAME.so from dir (the library registers its resources when loaded)
// and finds its module handle. False with a message on failure.
bool LoadDriverLibrary(const std::string& dir, const std::string& name, DriverLibrary& out,
                       std::string& error);
void* DriverSymbol(const DriverLibrary& lib, const char* symbol);
void UnloadDriverLibrary(DriverLibrary& lib);

// ---- Spooler jobs -------------------------------------------------------------------
struct JobConfig {
    // Empty: the bytes are kept in memory. Otherwise written to this file
    // under a temporary name and renamed at a committed close.
    std::string outputPath;
    std::u16string portName = u"LPT1:";
    // Dependent files, NUL-separated; only reported when hasDriverInfo is
    // set (otherwise the job has no driver information at all).
    std::u16string dependentFiles;
    bool hasDriverInfo = false;
    // WritePrinter fails (FALSE, nothing taken) for the call that would pass
    // this many bytes and every call after it; negative: never.
    long long failAfterBytes = -1;
    // WritePrinter takes bytes only up to this many and reports what it took;
    // negative: no limit.
    long long shortAfterBytes = -1;
};

HANDLE CreateJob(const JobConfig& config);
// Closes the job. A file sink is renamed into place only when commit is true
// and every write succeeded; otherwise its temporary file is removed.
bool CloseJob(HANDLE job, bool commit, std::string* error = nullptr);
const std::vector<std::uint8_t>& JobBytes(HANDLE job);
const std::vector<DWORD>& JobWriteSizes(HANDLE job);
bool JobHadWriteFailure(HANDLE job);
DWORD JobId(HANDLE job);

// ---- Devices and surfaces --------------------------------------------------------------
HDEV CreateDevice();
void DeleteDevice(HDEV hdev);
// The PDEV enabled on a device; EngAssociateSurface hands it to the surface.
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);

struct SurfaceState {
    FLONG hooks = 0;
    bool banding = false;
    bool associated = false;
};

// The engine's object for a surface handle, or NULL.
SURFOBJ* SurfaceObject(HSURF hsurf);
bool GetSurfaceState(HSURF hsurf, SurfaceState& state);

// ---- Files for the engine side --------------------------------------------------------
std::string ExecutableDirectory();
bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error);
// Creates the folder of a file path if it is missing.
bool MakeParentDirectories(const std::string& filePath, std::string& error);

// Resets the whole stand-in to its start state (faults cleared, code pages
// 437/1252, pseudo-random seed 1). Live objects are kept.
void ResetForTest();

// ---- Font objects -----------------------------------------------------------------------
// Transforms as the engine hands them to the drivers. Deleting one the
// stand-in did not make, or twice, gives false.
XFORMOBJ* CreateXformObject(const XFORML& matrix);
bool DeleteXformObject(XFORMOBJ* pxo);

// The notional-to-device matrix of a font: scale in device pixels per font
// unit (pixels per em / units per em), the baseline turned angleDegrees
// counter-clockwise on the page; font y up, device y down, no translation.
// Sine and cosine are exact at multiples of 90 degrees.
XFORML FontTransform(double scale, double angleDegrees);

struct FontObjectConfig {
    ULONG iFace = 0;
    ULONG cxMax = 0;
    FLONG flFontType = FO_TYPE_DEVICE;
    ULONG_PTR iTTUniq = 0;
    ULONG_PTR iFile = 0;
    SIZEL sizLogResPpi{600, 600};
    XFORML xform{1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
    // Copied (cjThis bytes, at least the record) and served by FONTOBJ_pifi;
    // NULL: the font object has no metrics.
    const IFIMETRICS* pifi = nullptr;
};

// A font object with iUniq from a counter (1, 2, ... per process) and the
// configured fields; lives until deleted.
FONTOBJ* CreateFontObject(const FontObjectConfig& config);
bool DeleteFontObject(FONTOBJ* pfo);

// Font objects and transforms made and not yet deleted.
long LiveFontObjects();
long LiveXformObjects();

// ---- Files and environment --------------------------------------------------------------
// GetEnvironmentVariableW reads an overlay over the process environment.
// Overlay names match without regard to case; the process's are looked up
// as given. Set gives the name a value; Unset hides
// it, the process's value and the temporary-folder default included. Both last
// until the overlay is cleared (ResetForTest clears it too).
void SetEnvironmentValue(const char16_t* name, const char16_t* value);
void UnsetEnvironmentValue(const char16_t* name);
void ClearEnvironmentOverlay();

// The folder GetAllUsersProfileDirectoryW of "USERENV.DLL" reports, a system
// path; NULL: none (the default, restored by ResetForTest).
void SetAllUsersFolder(const char16_t* folder);

}  // namespace standin
