// Decoders of the resource formats found in the settings-UI libraries:
// string blocks, dialog templates (classic and extended), version blocks,
// dialog initialisation lists, bitmaps and icons. Each one is bounds-checked
// like the image reader and throws pe::FormatError on truncated data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe_image.h"

namespace pe {

// One block of 16 strings; an id without a string has an empty text.
std::array<std::u16string, 16> DecodeStringBlock(std::span<const std::uint8_t> data);

// A name or number field of a dialog template (menu, class, control text).
struct NameOrNumber {
    bool isNumber = false;
    std::uint16_t number = 0;
    std::u16string text;
};

struct DialogControl {
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrNumber windowClass;
    NameOrNumber text;
    std::vector<std::uint8_t> creationData;

    // The class in lower case, with the predefined class numbers spelled out
    // ("button", "edit", "static", "listbox", "scrollbar", "combobox").
    std::string ClassName() const;
};

struct DialogTemplate {
    bool extended = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrNumber menu;
    NameOrNumber windowClass;
    std::u16string caption;
    bool hasFont = false;
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;  // extended templates only
    std::uint8_t italic = 0;   // extended templates only
    std::uint8_t charset = 0;  // extended templates only
    std::u16string typeface;
    std::vector<DialogControl> controls;

    const DialogControl* Control(std::uint32_t id) const;
};

DialogTemplate DecodeDialog(std::span<const std::uint8_t> data);

// VS_VERSIONINFO: a tree of keyed nodes; the root's value is the fixed part.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;           // 1 for text values
    std::vector<std::uint8_t> value;  // raw value bytes
    std::vector<VersionNode> children;

    const VersionNode* Child(std::u16string_view k) const;
    // A text value without its terminator; nullopt unless it is text ending in
    // a NUL.
    std::optional<std::u16string> Text() const;
};

struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMs = 0, fileVersionLs = 0;
    std::uint32_t productVersionMs = 0, productVersionLs = 0;
    std::uint32_t fileFlagsMask = 0, fileFlags = 0;
    std::uint32_t fileOs = 0, fileType = 0, fileSubtype = 0;
    std::uint32_t fileDateMs = 0, fileDateLs = 0;
};

VersionNode DecodeVersion(std::span<const std::uint8_t> data);
FixedFileInfo DecodeFixedFileInfo(const VersionNode& root);

// Dialog initialisation data: (control, message, bytes) entries up to a zero
// control id.
struct DialogInitEntry {
    std::uint16_t control = 0;
    std::uint16_t message = 0;
    std::vector<std::uint8_t> bytes;
};

std::vector<DialogInitEntry> DecodeDialogInit(std::span<const std::uint8_t> data);

// BITMAPINFOHEADER of a bitmap or an icon image, checked against the size of
// the palette and the pixels that must follow it.
struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;  // as stored: twice the image height for icons
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t paletteEntries = 0;
};

// `icon` halves the stored height and expects the AND mask after the pixels.
BitmapInfo DecodeBitmapInfo(std::span<const std::uint8_t> data, bool icon = false);

struct GroupIconEntry {
    std::uint8_t width = 0, height = 0, colourCount = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::uint32_t bytesInResource = 0;
    std::uint16_t iconId = 0;
};

std::vector<GroupIconEntry> DecodeGroupIcon(std::span<const std::uint8_t> data);

}  // namespace pe
