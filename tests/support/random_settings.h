// Settings records an application could hand over, drawn at random: the
// defaults with fields overwritten by small numbers, values just outside
// their ranges, or arbitrary bits. The settings are outside input, so every
// such record must give a sound job or a clean refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "common/devmode_private.h"
#include "frame_fixture.h"

namespace testsupport {

class RandomSettings {
public:
    explicit RandomSettings(std::uint32_t seed) : random_(seed) {}

    vdra::DRIVER_DEVMODE Next() {
        vdra::DRIVER_DEVMODE dm = DefaultUserDevmode(Chance(2));
        auto* bytes = reinterpret_cast<unsigned char*>(&dm);

        // Public fields are SHORT and WORD, private ones mostly LONG: overwrite
        // aligned words of either width.
        const int changes = Between(1, 40);
        for (int i = 0; i < changes; ++i) {
            if (Chance(3)) {
                std::size_t at = 2 * Below(sizeof(DEVMODEW) / 2);
                Store<std::int16_t>(bytes + at, static_cast<std::int16_t>(Value()));
            } else {
                std::size_t at = sizeof(DEVMODEW) + 4 * Below(sizeof(vdra::PRIVATE_DEVMODE) / 4);
                Store<std::int32_t>(bytes + at, Value());
            }
        }
        // The fields that decide how the rest is read, kept plausible most of
        // the time so that the private part is taken.
        dm.dmPublic.dmSize = sizeof(DEVMODEW);
        dm.dmPublic.dmDriverExtra =
            Chance(6) ? static_cast<WORD>(Below(vdra::PRIVATE_DEVMODE_SIZE + 1)) : vdra::PRIVATE_DEVMODE_SIZE;
        dm.dmPrivate.dwPrivSignature = Chance(8) ? 0 : vdra::PRIVATE_DEVMODE_SIGNATURE;
        if (Chance(4)) {
            dm.dmPublic.dmFields = static_cast<DWORD>(random_());
        }
        return dm;
    }

    // The words that differ from the defaults, "offset=value" each, to say
    // which record failed.
    static std::string Changes(const vdra::DRIVER_DEVMODE& dm) { return Differences(dm, DefaultUserDevmode(true)); }

    // The words of dm that differ from those of other, "offset=value" each.
    static std::string Differences(const vdra::DRIVER_DEVMODE& dm, const vdra::DRIVER_DEVMODE& other) {
        const auto* now = reinterpret_cast<const unsigned char*>(&dm);
        const auto* was = reinterpret_cast<const unsigned char*>(&other);
        std::string out;
        for (std::size_t at = 0; at + 4 <= sizeof(dm); at += 4) {
            if (std::memcmp(now + at, was + at, 4) != 0) {
                std::int32_t value;
                std::memcpy(&value, now + at, 4);
                out.append(" ").append(std::to_string(at)).append("=").append(std::to_string(value));
            }
        }
        return out;
    }

private:
    template <typename T>
    static void Store(unsigned char* at, T value) {
        std::memcpy(at, &value, sizeof(value));
    }

    bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }
    std::size_t Below(std::size_t limit) { return static_cast<std::size_t>(random_() % limit); }
    int Between(int low, int high) { return low + static_cast<int>(random_() % static_cast<unsigned>(high - low + 1)); }

    std::int32_t Value() {
        switch (random_() % 4) {
            case 0:
                return Between(-2, 10);
            case 1:
                return Between(-1, 400);
            case 2: {
                const std::int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -32768, -1000, 32767, 32768, 65535, INT32_MAX};
                return edges[Below(std::size(edges))];
            }
            default:
                return static_cast<std::int32_t>(random_());
        }
    }

    std::mt19937 random_;
};

}  // namespace testsupport
