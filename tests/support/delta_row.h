// Decoders of PCL raster row compression, written from the compression
// methods alone: delta row (method 3) against a seed row, and PackBits runs
// (method 2). Every read is bounds-checked; a fault is reported with the
// byte offset where it lies, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rastercheck {

struct RowFault {
    std::size_t offset = 0;  // within the row's data
    std::string message;
};

// Applies one delta-row row to the seed, which holds the previous row and
// becomes this one. Replacement bytes past the seed's end are dropped, as a
// printer drops bytes past the raster width; data that ends inside a
// command is a fault.
std::optional<RowFault> ApplyDeltaRow(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& seed);

// Decodes a PackBits row into row (its size is the raster width in bytes;
// missing bytes are zero, extra bytes dropped).
std::optional<RowFault> DecodePackBits(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& row);

}  // namespace rastercheck
