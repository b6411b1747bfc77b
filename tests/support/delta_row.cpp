#include "delta_row.h"

#include <algorithm>

namespace rastercheck {

std::optional<RowFault> ApplyDeltaRow(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& seed) {
    std::size_t at = 0;
    std::size_t position = 0;  // in the row: where the previous replacement ended
    while (at < data.size()) {
        const std::size_t command_offset = at;
        const std::uint8_t command = data[at++];
        const std::size_t count = (command >> 5) + 1;
        std::size_t offset = command & 0x1F;
        if (offset == 31) {
            // Continuation bytes: each 255 says another byte follows.
            for (;;) {
                if (at >= data.size()) {
                    return RowFault{command_offset, "the offset continuation is cut off"};
                }
                const std::uint8_t more = data[at++];
                offset += more;
                if (more != 255) {
                    break;
                }
            }
        }
        if (data.size() - at < count) {
            return RowFault{command_offset, "the command has " + std::to_string(count) + " replacement bytes, " +
                                                std::to_string(data.size() - at) + " follow"};
        }
        position += offset;
        for (std::size_t k = 0; k < count; ++k, ++position) {
            if (position < seed.size()) {
                seed[position] = data[at + k];
            }
        }
        at += count;
    }
    return std::nullopt;
}

std::optional<RowFault> DecodePackBits(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& row) {
    std::fill(row.begin(), row.end(), 0);
    std::size_t at = 0;
    std::size_t out = 0;
    while (at < data.size()) {
        const std::size_t control_offset = at;
        const auto control = static_cast<std::int8_t>(data[at++]);
        if (control >= 0) {
            const std::size_t literal = static_cast<std::size_t>(control) + 1;
            if (data.size() - at < literal) {
                return RowFault{control_offset, "a literal run is cut off"};
            }
            for (std::size_t k = 0; k < literal; ++k, ++out) {
                if (out < row.size()) {
                    row[out] = data[at + k];
                }
            }
            at += literal;
        } else if (control != -128) {
            if (at >= data.size()) {
                return RowFault{control_offset, "a repeat run has no byte"};
            }
            const std::size_t repeat = static_cast<std::size_t>(1 - control);
            for (std::size_t k = 0; k < repeat; ++k, ++out) {
                if (out < row.size()) {
                    row[out] = data[at];
                }
            }
            ++at;
        }
    }
    return std::nullopt;
}

}  // namespace rastercheck
