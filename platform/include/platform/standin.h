// Controls of the platform stand-in for the job player and the tests: the
// fault plan, the accounting, the code pages, the module registry, spooler
// jobs, devices and surfaces. Driver code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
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
    // BRUSHOBJ_pvAllocRbrush: the k-th call gives NULL.
    RealizationMemory,
    // BRUSHOBJ_pvGetRbrush: the k-th call that would realise a brush gives
    // NULL without calling the driver.
    RealizationRefused,
    // CLIPOBJ_bEnum: the k-th call delivers at most one rectangle.
    ClipBatchOne,
    // CLIPOBJ_bEnum: the k-th call that delivers the last rectangles says
    // TRUE, so the walk ends with FALSE and c = 0 on the next call.
    ClipEmptyLastBatch,
    // CLIPOBJ_ppoGetPath: the k-th call gives NULL.
    ClipPath,
    // PATHOBJ_bEnum: the k-th call delivers one line point or one curve.
    PathBatchSplit,
    // PATHOBJ_bEnum: the k-th curve batch holds one point fewer, so its count
    // is no multiple of 3; the withheld point opens the next batch.
    PathMalformedBatch,
    // PATHOBJ_bEnum: the k-th call that delivers the last batch says TRUE,
    // so the walk ends with FALSE and count 0 on the next call.
    PathEmptyLastBatch,
    // STROBJ_bEnum: the k-th call delivers one glyph.
    StringBatchOne,
    // STROBJ_bEnum: the k-th call gives -1 and moves nothing on.
    StringEnumError,
    // STROBJ_bEnum: the k-th call that delivers the last glyphs says TRUE,
    // so the walk ends with FALSE and c = 0 on the next call.
    StringEmptyLastBatch,
    // FONTOBJ_cGetAllGlyphHandles: the k-th call gives 0.
    GlyphHandles,
    // FONTOBJ_cGetGlyphs: the k-th call gives 0.
    GlyphData,
    // FONTOBJ_pvTrueTypeFontFile: the k-th call gives NULL and size 0.
    TrueTypeFile,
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
bool LoadDriverLibrary(const std::string& dir, const std::string& name, DriverLibrary& out, std::string& error);
void* DriverSymbol(const DriverLibrary& lib, const char* symbol);
void UnloadDriverLibrary(DriverLibrary& lib);

// ---- Spooler jobs -------------------------------------------------------------------
struct JobConfig {
    // Empty: the bytes are kept in memory. "-": the standard output. A
    // device or a FIFO is written directly. Otherwise the bytes go to a new
    // file under a unique temporary name in the target's folder, renamed
    // over the target at a committed close.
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

// NULL when the output file cannot be made; error (when given) says why.
HANDLE CreateJob(const JobConfig& config, std::string* error = nullptr);
// Closes the job. A file sink is renamed into place only when commit is true
// and every write succeeded; otherwise its temporary file is removed. The
// error tells why a committed close failed, or why a write failed.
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

// ---- Signals and the run's seed -------------------------------------------------------
// Catches SIGINT, SIGTERM and SIGHUP for the job player: the first one is
// noted (JobSignal) and interrupts blocking calls, so that the job ends as a
// failed one; a second one ends the process as it would without the
// handler. SIGXFSZ and SIGPIPE are ignored, so that a write past the file
// size limit or into a pipe without a reader fails instead of ending the
// process.
void CatchJobSignals();
// The signal caught, or 0.
int JobSignal();
inline bool Interrupted() { return JobSignal() != 0; }
// Forgets a caught signal (tests).
void ClearJobSignal();
// A seed that differs from run to run, for names that must not be guessed.
UINT RunSeed();

// ---- Files for the engine side --------------------------------------------------------
std::string ExecutableDirectory();
// Only a regular file is read, of at most limit bytes; false with a message
// that names the file otherwise (a folder, a device, a FIFO, a file past the
// limit or one that grows past it while it is read).
inline constexpr std::uint64_t kDefaultReadLimit = std::uint64_t{64} << 20;
bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error,
                   std::uint64_t limit = kDefaultReadLimit);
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
    // Served as the TrueType file, in a block of exactly its size; empty: no
    // file. Never parsed, so it may be malformed.
    std::vector<std::uint8_t> fileImage;
    // What FONTOBJ_cGetAllGlyphHandles reports: handles 0 .. n - 1. The
    // object serves no glyph bitmaps or outlines.
    ULONG glyphHandles = 0;
};

// A font object with iUniq from a counter (1, 2, ... per process) and the
// configured fields; lives until deleted.
FONTOBJ* CreateFontObject(const FontObjectConfig& config);
bool DeleteFontObject(FONTOBJ* pfo);

// Font objects and transforms made and not yet deleted.
long LiveFontObjects();
long LiveXformObjects();

// ---- TrueType fonts through FreeType ------------------------------------------------------
struct TrueTypeFontConfig {
    // The font file; when image is not empty, these bytes stand for the file
    // (fonts built by a test).
    std::string path;
    std::vector<std::uint8_t> image;
    // The member of a collection; 0 for a plain file.
    ULONG faceIndex = 0;
    // Device pixels per em of this realisation: points x dpi / 72.
    double pixelsPerEm = 100.0;
    // The baseline's angle, counter-clockwise on the page.
    double angleDegrees = 0.0;
    bool simulateBold = false;
    bool simulateItalic = false;
    // Vertical writing: '@' before every name.
    bool vertical = false;
    // Not empty: reported as the full name (dpwszFaceName) instead of the
    // font's own, to reach substitution of a face by a resident one.
    std::u16string faceName;
    LONG dpi = 600;
    // Served as a raster font: FO_TYPE_RASTER, bitmap technology in the
    // metrics, no TrueType file; glyph bitmaps, outlines and strings as for
    // a TrueType font.
    bool rasterFont = false;
};

// Points at a resolution as pixels per em.
double PixelsPerEm(double points, LONG dpi);

// A font object of a TrueType font as the engine realises it: iUniq from the
// font object counter (a new one per call, as for every realisation),
// iTTUniq and iFile the same for every realisation of one file and member,
// iFace the member index + 1, flFontType FO_TYPE_TRUETYPE with FO_SIM_BOLD
// and FO_SIM_ITALIC as asked, cxMax the widest advance in pixels,
// sizLogResPpi the dpi. Its IFIMETRICS come from the font's own tables, the
// transform is FontTransform(pixelsPerEm / unitsPerEm, angle), glyph handles
// are glyph indices, and bitmaps and outlines come from FreeType (unhinted,
// monochrome, simulations applied). Deleted with DeleteFontObject. NULL,
// with a message, when the file cannot be read or FreeType cannot open the
// member.
FONTOBJ* CreateTrueTypeFont(const TrueTypeFontConfig& config, std::string* error = nullptr);

// The glyph index of a character (UTF-32) in the font's Unicode (or symbol)
// cmap; 0 when it has none or the object is no TrueType font of this kind.
HGLYPH TrueTypeGlyphIndex(FONTOBJ* pfo, char32_t ch);

// The unhinted advance of a glyph in device pixels along the baseline; 0
// for an unknown glyph.
double TrueTypeAdvance(FONTOBJ* pfo, HGLYPH glyph);

struct FontStringConfig {
    // The first glyph's origin on the device, in pixels.
    POINTL origin{};
    // As StringObjectConfig.
    bool whole = true;
    ULONG batch = 0;
};

// A string in a TrueType font object: each character to its glyph index
// through the font's cmap (surrogate pairs joined), origins from the
// unhinted advances at the transform, summed along the baseline and rounded
// to whole pixels; every GLYPHPOS's pgdf points at the glyph's bitmap (as
// FO_GLYPHBITS gives it), which lives with the string; rclBkGround from the
// first origin to the end of the last advance, ascender to descender (the
// bounding box of that when turned); pwszOrg the text. NULL for a font
// object CreateTrueTypeFont did not make. Deleted with DeleteStringObject.
STROBJ* CreateTextString(FONTOBJ* pfo, const std::u16string& text, const FontStringConfig& config);
// The same for glyph indices; pwszOrg NULL. Indices outside the font are
// kept as they are (no bitmap, no advance).
STROBJ* CreateGlyphString(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, const FontStringConfig& config);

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

// ---- Driver trace -------------------------------------------------------------------------
// Where EngDebugPrint's lines go: to the sink when one is set, else to
// standard error when the process's VDRA_TRACE variable is set to anything
// but "" or "0", else nowhere. A line is the prefix and the formatted
// message without its final line feed. ResetForTest removes the sink.
using TraceSink = std::function<void(const std::string& line)>;
void SetTraceSink(TraceSink sink);

// ---- Clip, path and string objects ----------------------------------------------------
// Objects the drivers walk, made afresh for every drawing call. Each lives
// until deleted; deleting one the stand-in did not make, or twice, gives
// false.

struct ClipConfig {
    BYTE iDComplexity = DC_TRIVIAL;
    // DC_TRIVIAL: the surface or band; DC_RECT: the one rectangle (not
    // empty). DC_COMPLEX: ignored, the bounds of rects.
    RECTL rclBounds{};
    // DC_COMPLEX: disjoint, non-empty rectangles in any order; none is an
    // empty region.
    std::vector<RECTL> rects;
    // Most rectangles per batch whatever the caller's room; 0: the room.
    ULONG batch = 0;
    // false: iUniq 0, which tells the driver not to cache the region.
    bool cacheable = true;
};

// A clip object; iUniq from a counter (1, 2, ... per process), the same for
// every object of the same region. NULL for overlapping or empty rectangles
// or an unknown complexity.
CLIPOBJ* CreateClipObject(const ClipConfig& config);
bool DeleteClipObject(CLIPOBJ* pco);
// The clip cut to a band or surface rectangle, its complexity worked out
// anew: DC_TRIVIAL gets the area as bounds, one rectangle left is DC_RECT,
// none an empty DC_COMPLEX.
ClipConfig CutClipToArea(const ClipConfig& clip, const RECTL& area);
// A region given as one-row rectangles (row by row, left to right, none
// touching another) cut by a clip, as the engine makes a clip of it: rows
// of the same pieces joined into taller rectangles; DC_RECT when one
// rectangle is left, an empty DC_COMPLEX when none; not cacheable, since
// each such region is made once.
ClipConfig RegionClip(const std::vector<RECTL>& spans, const ClipConfig& clip);
long LiveClipObjects();

// Lines to each point in turn, or curves of three points each (two control
// points and the end).
struct PathPart {
    bool bezier = false;
    std::vector<POINTFIX> points;
};

struct SubpathConfig {
    POINTFIX start{};
    std::vector<PathPart> parts;
    bool closed = false;
    // Sets PD_RESETSTYLE on the subpath's first batch.
    bool resetStyle = false;
};

struct PathObjectConfig {
    std::vector<SubpathConfig> subpaths;
    // Most points per batch (curve batches round down to whole curves, at
    // least one); 0: each run of lines or curves in one batch.
    ULONG batchPoints = 0;
    bool ellipse = false;
};

// An engine-owned path in 28.4: fl has PO_BEZIERS when it holds curves,
// cCurves counts lines and curves, the closing line of a closed subpath
// included. NULL when a curve part is not whole curves.
PATHOBJ* CreatePathObject(const PathObjectConfig& config);
bool DeletePathObject(PATHOBJ* ppo);
// The rectangles as closed four-line subpaths, a path the driver owns and
// frees with EngDeletePath (what CLIPOBJ_ppoGetPath hands out); counted as
// engine memory until then. NULL when a coordinate does not fit 28.4.
PATHOBJ* CreateRectanglePath(const std::vector<RECTL>& rects);
// Engine-owned paths, and paths the driver has still to free.
long LivePathObjects();
long LiveClipPaths();

struct StringObjectConfig {
    std::vector<GLYPHPOS> glyphs;
    // true: pgp points at the engine's copy of the positions (batches are
    // slices of it); false: pgp NULL and the positions come only in batches.
    bool whole = true;
    // Most glyphs per batch; 0: all in one.
    ULONG batch = 0;
    FLONG flAccel = 0;
    ULONG ulCharInc = 0;
    RECTL rclBkGround{};
    // Empty: pwszOrg NULL, as for glyph-index strings.
    std::u16string text;
};

STROBJ* CreateStringObject(const StringObjectConfig& config);
bool DeleteStringObject(STROBJ* pstro);
long LiveStringObjects();

// ---- Engine bitmaps, colour translations, brushes and images ----------------------------
// The function table a device's driver handed over with DrvEnableDriver; the
// engine calls back into the driver through it (brush realisation). Kept
// until cleared or set anew.
void SetDeviceFunctions(HDEV hdev, const DRVENABLEDATA& ded);
void ClearDeviceFunctions(HDEV hdev);
// The device's driver function of that index, or NULL.
PFN DeviceFunction(HDEV hdev, ULONG index);

// Bits per pixel of BMF_1BPP ... BMF_32BPP; 0 for any other format.
ULONG BitsPerPixel(ULONG iFormat);

// An engine bitmap (STYPE_BITMAP) of cx x cy pixels, its bits zeroed, rows
// of ((cx x bpp + 31) / 32) x 4 bytes. Bottom-up unless topDown: pvBits is
// the block and holds the bottom row, pvScan0 the top row, lDelta negative.
// NULL for another format, a size of 0 or less, or 4 GiB of bits or more.
// Counted as a surface until deleted.
SURFOBJ* CreateBitmap(SIZEL size, ULONG iFormat, bool topDown = false);
bool DeleteBitmap(SURFOBJ* pso);
// Row y of a bitmap counted from the top: pvScan0 + y x lDelta.
BYTE* BitmapRow(const SURFOBJ* pso, LONG y);

struct XlateConfig {
    FLONG flXlate = XO_TRIVIAL;
    USHORT iSrcType = PAL_RGB;
    USHORT iDstType = PAL_RGB;
    // The translation vector of an XO_TABLE translation; cEntries is its size.
    std::vector<ULONG> table;
    // What XLATEOBJ_cGetPalette gives for XO_SRCPALETTE; empty: no palette.
    std::vector<ULONG> sourcePalette;
};
// A translation with iUniq from a counter; lives until deleted.
XLATEOBJ* CreateXlateObject(const XlateConfig& config);
bool DeleteXlateObject(XLATEOBJ* pxlo);
long LiveXlateObjects();

struct BrushConfig {
    // 0x00BBGGRR for a solid brush; 0xFFFFFFFF for hatch and pattern brushes.
    ULONG iSolidColor = 0xFFFFFFFF;
    // HS_* 0 ... 5 for a hatch, HS_DDI_MAX (6) for a pattern bitmap.
    ULONG iHatch = HS_DDI_MAX;
    // The device surface handed to DrvRealizeBrush; its device names the
    // driver that realises the brush.
    SURFOBJ* target = nullptr;
    // A pattern brush's bitmap and its translation; the brush does not own
    // them. A hatch brush gets the engine's own 8 x 8 1-bpp hatch bitmap
    // with the two entries background, foreground.
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlate = nullptr;
    ULONG hatchForeground = 0x000000;
    ULONG hatchBackground = 0xFFFFFF;
};
// A brush with engine state; deleting it frees its realisation.
BRUSHOBJ* CreateBrushObject(const BrushConfig& config);
bool DeleteBrushObject(BRUSHOBJ* pbo);
long LiveBrushObjects();
// The bitmap and translation of a hatch or pattern brush the engine made
// (for a hatch its own 8 x 8 bitmap); false for a solid brush or an unknown
// one.
bool BrushPattern(const BRUSHOBJ* pbo, SURFOBJ** pattern, XLATEOBJ** xlate);
// How often the engine has had the driver realise this brush.
unsigned RealizeCalls(const BRUSHOBJ* pbo);

struct Image {
    enum class Kind { Bilevel, Grey, Colour };
    Kind kind = Kind::Colour;
    LONG width = 0;
    LONG height = 0;
    // Rows top first: one sample a pixel (bilevel 1 black and 0 white, grey
    // 0 ... 255) or three (colour: red, green, blue).
    std::vector<BYTE> samples;
};
// Reads a PNM (P1 ... P6) or PNG file; false with a message that names the
// file and the fault.
bool LoadImageFile(const std::string& path, Image& image, std::string& error);
// The same for a file's bytes in memory; path only names it in the message.
bool DecodeImage(const BYTE* data, std::size_t size, const std::string& path, Image& image, std::string& error);

// An image as the engine hands it to a driver: colour as a bottom-up 24-bpp
// bitmap with the red / blue exchanging translation, grey as 8 bpp with 256
// greys, bilevel as 1 bpp with the entries white, black (both XO_TABLE).
struct ImageBitmap {
    SURFOBJ* surface = nullptr;
    XLATEOBJ* xlate = nullptr;
};
bool CreateImageBitmap(const Image& image, ImageBitmap& out);
// Pictures far larger than any page are refused by their file's size.
inline constexpr std::uint64_t kPictureFileLimit = std::uint64_t{1} << 30;
// Reads a PNM or PNG file straight into the engine bitmap above: its pixels
// are never held anywhere else. Only a regular file of at most
// kPictureFileLimit bytes is read. False with a message that names the file
// and the fault.
bool LoadImageBitmap(const std::string& path, ImageBitmap& out, Image::Kind& kind, std::string& error);
// The same for a file's bytes in memory; path only names it in the message.
bool DecodeImageBitmap(const BYTE* data, std::size_t size, const std::string& path, ImageBitmap& out, Image::Kind& kind,
                       std::string& error);
// The file's device and inode, which two names of one file share; false
// when it is no regular file that can be opened.
bool FileIdentity(const std::string& path, std::uint64_t& device, std::uint64_t& inode);
void DeleteImageBitmap(ImageBitmap& bitmap);

}  // namespace standin

// ---- The engine's own drawing: EngBitBlt, EngStretchBlt, EngEraseSurface ----------------
namespace standin {

// Record (the default, for unit tests): each call is logged and answers its
// configured result without drawing. Render (the job player): each call
// draws, unlogged, on an engine bitmap into it, on the device surface
// through a bitmap of the area (RenderThroughBitmap).
enum class FallbackMode { Record, Render };
void SetFallbackMode(FallbackMode mode);
FallbackMode CurrentFallbackMode();

enum class FallbackKind { BitBlt, StretchBlt, EraseSurface };

// One call as it reached the engine. Rectangles and points are copies (all
// zero when the caller passed none; the has* flags tell).
struct FallbackCall {
    FallbackKind kind = FallbackKind::BitBlt;
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    BRUSHOBJ* brush = nullptr;
    RECTL targetRect{};
    RECTL sourceRect{};
    POINTL sourcePoint{};
    POINTL maskPoint{};
    POINTL brushOrigin{};
    bool hasTargetRect = false;
    bool hasSourcePoint = false;
    bool hasMaskPoint = false;
    ROP4 rop4 = 0;
    ULONG color = 0;
    ULONG stretchMode = 0;
};
const std::vector<FallbackCall>& FallbackCalls();
// The result record mode answers for a kind; TRUE until set.
void SetFallbackResult(FallbackKind kind, BOOL result);
// Record mode, TRUE results, an empty log.
void ResetFallbacks();

// Draws on the device surface as the engine does for what a driver leaves
// to it: a white bottom-up 24-bpp bitmap over bounds cut to the clip's
// bounds and the surface; the destination read back through the driver's
// DrvCopyBits (device to bitmap); paint(bitmap, the bitmap's top left on the
// surface, context); then DrvCopyBits(device <- bitmap, the clip, the
// red-blue exchanging translation, the bitmap's rectangle, (0, 0)). TRUE
// when nothing is left to draw; FALSE when the bitmap cannot be made, the
// device has no DrvCopyBits, paint fails or the driver refuses the copy.
using BitmapPainter = bool (*)(SURFOBJ* bitmap, POINTL origin, void* context);
BOOL RenderThroughBitmap(SURFOBJ* device, CLIPOBJ* pco, const RECTL& bounds, BitmapPainter paint, void* context);

// Device colours (0x00BBGGRR) of 24- and 32-bpp bitmaps, top row first.
// Reads outside the bitmap give white; writes outside it are dropped.
ULONG ReadBitmapColor(const SURFOBJ* pso, LONG x, LONG y);
void WriteBitmapColor(SURFOBJ* pso, LONG x, LONG y, ULONG color);

// The result of a ROP3 on pattern, source and destination colours, bit by
// bit.
ULONG ApplyRop3(BYTE rop3, ULONG pattern, ULONG source, ULONG destination);

}  // namespace standin
