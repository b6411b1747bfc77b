// The default settings record. Shared with the job player, which builds the
// record an application would hand to the driver.
#include "settings_defaults.h"

#include <cstring>

#include "helpers.h"

namespace vdra {
namespace {}  // namespace

// The record must point to writable storage of full size, since nothing here checks it. The
// model's own default comes in as an argument, so this code needs no variant unit linked in.
void FillDefaultSettings(DRIVER_DEVMODE* dm, bool isLetter, LONG iModelOption) {
    // This has to come first: the lines below name only some fields, and each one they leave out
    // relies on being 0.
    std::memset(dm, 0, sizeof(*dm));
    DEVMODEW& pub = dm->dmPublic;
    pub.dmSpecVersion = 0x401;
    pub.dmDriverVersion = 0x500;
    pub.dmSize = sizeof(DEVMODEW);
    pub.dmDriverExtra = PRIVATE_DEVMODE_SIZE;
    pub.dmFields = DEFAULT_DM_FIELDS;
    pub.dmOrientation = DMORIENT_PORTRAIT;
    // The paper code, the form name and the two list indexes in the private part all follow
    // isLetter and must change together, or the record would describe two papers at once.
    pub.dmPaperSize = (isLetter ? SHORT{1} : SHORT{9});
    pub.dmScale = 100;
    pub.dmCopies = 1;
    pub.dmDefaultSource = 257;
    pub.dmPrintQuality = 600;
    pub.dmColor = 1;
    pub.dmDuplex = 1;
    pub.dmTTOption = 3;
    pub.dmCollate = 0;
    WStrCopyPad(pub.dmFormName, isLetter ? u"Letter" : u"A4", CCHFORMNAME);

    PRIVATE_DEVMODE& priv = dm->dmPrivate;
    // One value feeds all three unit fields below, so they cannot start out different.
    LONG unit = isLetter ? 1 : 2;
    priv.dwPrivSignature = PRIVATE_DEVMODE_SIGNATURE;
    priv.iPaperListIndex = isLetter ? 0 : 5;
    priv.iOutputBin = 1314;
    WStrCopyPad(priv.wszEasySetName, u"Factory Default", 16);
    priv.iEconoMode = 2;
    priv.iUiField288 = 1;
    priv.bFontSubstitution = 1;
    priv.iModelOption = iModelOption;
    priv.iFitPaperSize = (isLetter ? SHORT{1} : SHORT{9});
    priv.iFitPaperIndex = isLetter ? 0 : 5;
    priv.iFitPaperWidth = 216;
    priv.iFitPaperLength = 280;
    // 100 is the value at which ZoomApplies is false, so a fresh record prints unscaled.
    priv.iZoom = 100;
    priv.iPagesPerSheet = 1;
    priv.iNupOrder = 1;
    priv.iUiField420 = 1;
    WStrCopyPad(priv.wszWatermarkFont, u"Albertus (WN)", 52);
    priv.iWatermarkSize = 72;
    priv.bWatermarkBold = 1;
    priv.iWatermarkAngle = 45;
    priv.iWatermarkPosition = 1;
    priv.iUiUnit944 = unit;
    priv.iUiUnit956 = unit;
    priv.iGutterUnit = unit;
    // The character flags, ROP and grey start out unknown.
    priv.XL_STATE_CACHE.bCharBold = 0xFF;
    priv.XL_STATE_CACHE.bCharShear = 0xFF;
    priv.XL_STATE_CACHE.bWritingMode = 0xFF;
    priv.XL_STATE_CACHE.sRop3 = -1;
    priv.XL_STATE_CACHE.sGrayLevel = -1;
    priv.iBindingSide = 1;
    priv.aiUiFields4012[0] = 1;
    priv.aiUiFields4012[1] = 4;
    priv.aiUiFields4012[2] = 1;
    priv.sPrivateDuplex = 1;
}

}  // namespace vdra
