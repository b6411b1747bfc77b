// Settings records as raw bytes, drawn at random: sizes that claim more or
// less than the record holds, private parts moved, cut off or missing,
// foreign versions, unterminated names, wild public fields and custom forms
// at their limits. Each record is handed over in a block of exactly the size
// it claims (never less than the header that states it), so that a read
// past it shows under the address sanitizer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/devmode_private.h"
#include "frame_fixture.h"

namespace testsupport {

// The bytes up to and with dmDriverExtra: the driver reads them to learn
// the sizes, so every record has them.
inline constexpr std::size_t kRawHeaderSize = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

struct RawDevmode {
    std::string made;  // how, to say which record failed
    std::vector<BYTE> bytes;

    const DEVMODEW* Record() const { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }
    WORD Size() const { return Word(offsetof(DEVMODEW, dmSize)); }
    WORD DriverExtra() const { return Word(offsetof(DEVMODEW, dmDriverExtra)); }
    WORD Word(std::size_t at) const {
        WORD value;
        std::memcpy(&value, bytes.data() + at, sizeof(value));
        return value;
    }
};

// The record laid out as it claims: dmSize and dmDriverExtra set, the block
// cut or grown to their sum.
inline RawDevmode Claiming(std::string made, std::vector<BYTE> bytes, WORD size, WORD extra) {
    bytes.resize(std::max<std::size_t>(kRawHeaderSize, std::size_t{size} + extra), 0);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, sizeof(size));
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof(extra));
    return RawDevmode{std::move(made), std::move(bytes)};
}

inline std::vector<BYTE> BytesOf(const vdra::DRIVER_DEVMODE& dm) {
    const auto* p = reinterpret_cast<const BYTE*>(&dm);
    return std::vector<BYTE>(p, p + sizeof(dm));
}

// The well-formed record that holds what the driver may take from raw: the
// public part as far as dmSize reaches (none below the fixed header), the
// private part read where dmSize says it starts, as far as dmDriverExtra
// reaches; an older private part without the duplex fields takes its duplex
// from the public part. Everything else is from defaults. Printed, it must
// give the same settings as raw.
inline vdra::DRIVER_DEVMODE UsableContent(const RawDevmode& raw, const vdra::DRIVER_DEVMODE& defaults) {
    constexpr WORD kMinPublic = offsetof(DEVMODEW, dmFields);
    vdra::DRIVER_DEVMODE dm = defaults;
    const WORD size = raw.Size();
    const WORD extra = raw.DriverExtra();
    if (size >= kMinPublic) {
        std::memcpy(&dm.dmPublic, raw.bytes.data(), std::min<std::size_t>(size, sizeof(DEVMODEW)));
        dm.dmPublic.dmSpecVersion = defaults.dmPublic.dmSpecVersion;
        dm.dmPublic.dmDriverVersion = defaults.dmPublic.dmDriverVersion;
        dm.dmPublic.dmSize = defaults.dmPublic.dmSize;
        dm.dmPublic.dmDriverExtra = defaults.dmPublic.dmDriverExtra;
    }
    std::memcpy(&dm.dmPrivate, raw.bytes.data() + size, std::min<std::size_t>(extra, sizeof(vdra::PRIVATE_DEVMODE)));
    if (extra <= vdra::OLD_PRIVATE_DEVMODE_SIZE && size >= offsetof(DEVMODEW, dmDuplex) + sizeof(SHORT)) {
        dm.dmPrivate.sPrivateDuplex = static_cast<SHORT>(raw.Word(offsetof(DEVMODEW, dmDuplex)));
    }
    return dm;
}

// Whether the driver can take nothing at all from the record: no public
// part and no private bytes. Such a record leaves the defaults untouched.
inline bool NothingUsable(const RawDevmode& raw) {
    return raw.Size() < offsetof(DEVMODEW, dmFields) && raw.DriverExtra() == 0;
}

class RawDevmodes {
public:
    RawDevmodes(std::uint32_t seed, LONG modelOption) : random_(seed), modelOption_(modelOption) {}

    RawDevmode Next() {
        switch (Below(4)) {
            case 0:
                return WrongSizes();
            case 1:
                return RandomBytes();
            case 2:
                return WildFields();
            default:
                return CustomFormAtItsLimits();
        }
    }

private:
    // The limits a custom form's sides are tried at, in its unit.
    static constexpr float kHuge = std::numeric_limits<float>::max();
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kFormSides[] = {0.0f, -0.0f, 1e-45f,   0.01f,  0.05f,  0.1f,    1.0f,    8.0f,    8.5f,
                                           9.0f, 25.4f, 100.0f,   215.9f, 431.8f, 1290.0f, 3276.7f, 3276.8f, 3277.0f,
                                           1e6f, -1.0f, -3276.8f, kHuge,  kInf,   -kInf,   kNaN};
    static constexpr LONG kFormUnits[] = {0, 1, 2, 3, -1, INT32_MAX, INT32_MIN};

    vdra::DRIVER_DEVMODE Defaults() { return DefaultUserDevmode(Chance(2), modelOption_); }

    // A default record whose sizes say something else than it holds: its
    // private part left where it was, or moved to where dmSize says it
    // starts and cut to dmDriverExtra.
    RawDevmode WrongSizes() {
        static constexpr WORD kSizes[] = {0,  1,   2,   64,  70,  71,  72,  73,   94,   95,   96,
                                          97, 100, 219, 220, 221, 222, 256, 1024, 4096, 65535};
        static constexpr WORD kExtras[] = {0,    1,    2,    3,    4,    5,    100,  3819, 3820,
                                           3821, 3823, 3824, 3825, 3855, 3856, 3857, 4096, 65535};
        WORD size = Chance(4) ? static_cast<WORD>(random_()) : kSizes[Below(std::size(kSizes))];
        WORD extra = Chance(4) ? static_cast<WORD>(random_()) : kExtras[Below(std::size(kExtras))];
        if (Chance(8)) {
            // Nothing the driver could take: a short public part, no private one.
            size = static_cast<WORD>(Below(offsetof(DEVMODEW, dmFields)));
            extra = 0;
        }
        const vdra::DRIVER_DEVMODE dm = Defaults();
        std::vector<BYTE> bytes = BytesOf(dm);
        const bool moved = Chance(2);
        if (moved) {
            std::vector<BYTE> laidOut(std::size_t{size} + extra, 0);
            FillRandom(laidOut, Chance(2));
            std::memcpy(laidOut.data(), bytes.data(), std::min<std::size_t>(size, sizeof(DEVMODEW)));
            std::memcpy(laidOut.data() + size, bytes.data() + sizeof(DEVMODEW),
                        std::min<std::size_t>(extra, sizeof(vdra::PRIVATE_DEVMODE)));
            bytes = std::move(laidOut);
        }
        return Claiming(std::string(moved ? "moved" : "in place") + " size " + std::to_string(size) + " extra " +
                            std::to_string(extra),
                        std::move(bytes), size, extra);
    }

    // Bytes of no meaning, of any length, with sizes as they fall or fitted
    // to the block; sometimes with a signature where the private part would
    // start, and no watermark, so that the private part is taken.
    RawDevmode RandomBytes() {
        std::vector<BYTE> bytes(Between(kRawHeaderSize, 5000));
        FillRandom(bytes, false);
        WORD size = static_cast<WORD>(random_());
        WORD extra = static_cast<WORD>(random_());
        if (Chance(2)) {
            size = static_cast<WORD>(Below(std::min<std::size_t>(bytes.size(), 300) + 1));
            extra = static_cast<WORD>(std::min<std::size_t>(bytes.size() - size, 65535));
        }
        bytes.resize(std::max<std::size_t>(kRawHeaderSize, std::size_t{size} + extra), 0xC3);
        const bool signature = Chance(2);
        if (signature) {
            Put(bytes, std::size_t{size} + offsetof(vdra::PRIVATE_DEVMODE, dwPrivSignature),
                vdra::PRIVATE_DEVMODE_SIGNATURE);
            Put(bytes, std::size_t{size} + offsetof(vdra::PRIVATE_DEVMODE, bWatermark), LONG{0});
        }
        return Claiming(std::string("random") + (signature ? " signed" : "") + " size " + std::to_string(size) +
                            " extra " + std::to_string(extra),
                        std::move(bytes), size, extra);
    }

    // A full record with foreign versions, every flag of dmFields, names
    // without their terminating zero and public fields at any value.
    RawDevmode WildFields() {
        vdra::DRIVER_DEVMODE dm = Defaults();
        std::string made = "fields";
        if (Chance(2)) {
            dm.dmPublic.dmSpecVersion = static_cast<WORD>(random_());
            dm.dmPublic.dmDriverVersion = static_cast<WORD>(random_());
            made += " versions";
        }
        if (Chance(2)) {
            std::fill(std::begin(dm.dmPublic.dmDeviceName), std::end(dm.dmPublic.dmDeviceName), u'N');
            std::fill(std::begin(dm.dmPublic.dmFormName), std::end(dm.dmPublic.dmFormName),
                      static_cast<WCHAR>(random_() | 1u));
            made += " names";
        }
        dm.dmPublic.dmFields = Chance(2) ? 0xFFFFFFFFu : static_cast<DWORD>(random_());
        auto* bytes = reinterpret_cast<BYTE*>(&dm);
        for (std::size_t at = offsetof(DEVMODEW, dmOrientation); at < sizeof(DEVMODEW); at += 2) {
            if (Chance(2)) {
                const std::int16_t value = Wild16();
                std::memcpy(bytes + at, &value, sizeof(value));
            }
        }
        return Claiming(made, BytesOf(dm), sizeof(DEVMODEW), vdra::PRIVATE_DEVMODE_SIZE);
    }

    // A custom paper whose form has sides at their limits, in any unit.
    RawDevmode CustomFormAtItsLimits() {
        vdra::DRIVER_DEVMODE dm = Defaults();
        const int form = static_cast<int>(Below(vdra::NUM_CUSTOM_FORMS));
        vdra::CUSTOM_FORM& f = dm.dmPrivate.CustomForms[form];
        f.fWidth = kFormSides[Below(std::size(kFormSides))];
        f.fLength = kFormSides[Below(std::size(kFormSides))];
        f.iUnit = kFormUnits[Below(std::size(kFormUnits))];
        dm.dmPublic.dmPaperSize = static_cast<SHORT>(vdra::FIRST_CUSTOM_PAPER + form);
        dm.dmPublic.dmOrientation = Chance(2) ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        dm.dmPublic.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
        if (Chance(3)) {
            dm.dmPublic.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
            dm.dmPublic.dmPaperWidth = Wild16();
            dm.dmPublic.dmPaperLength = Wild16();
        }
        if (Chance(4)) {
            dm.dmPrivate.iGraphicsMode = 1;
        }
        if (Chance(4)) {
            dm.dmPrivate.iPagesPerSheet = Chance(2) ? 2 : 4;
        }
        char text[96];
        std::snprintf(text, sizeof(text), "form %d %g x %g unit %d", form, static_cast<double>(f.fWidth),
                      static_cast<double>(f.fLength), f.iUnit);
        return Claiming(text, BytesOf(dm), sizeof(DEVMODEW), vdra::PRIVATE_DEVMODE_SIZE);
    }

    void FillRandom(std::vector<BYTE>& bytes, bool zero) {
        for (BYTE& b : bytes) {
            b = zero ? BYTE{0} : static_cast<BYTE>(random_());
        }
    }

    template <typename T>
    static void Put(std::vector<BYTE>& bytes, std::size_t at, T value) {
        if (at + sizeof(value) <= bytes.size()) {
            std::memcpy(bytes.data() + at, &value, sizeof(value));
        }
    }

    std::int16_t Wild16() {
        static constexpr std::int16_t kEdges[] = {0,   1,   2,   3,   -1,   255,   256,   257,
                                                  261, 310, 311, 999, 1000, 32767, -32768};
        return Chance(2) ? kEdges[Below(std::size(kEdges))] : static_cast<std::int16_t>(random_());
    }

    bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }
    std::size_t Below(std::size_t limit) { return static_cast<std::size_t>(random_() % limit); }
    std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }

    std::mt19937 random_;
    LONG modelOption_;
};

}  // namespace testsupport
