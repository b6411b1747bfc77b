// Picture files of any bytes through the PNM or PNG reader: a picture that
// reads is whole and becomes an engine bitmap; anything else is refused with
// a message. The PNG target puts the signature before its input, so that
// the fuzzer spends its time on the chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/standin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef VDRA_FUZZ_PNG
    std::vector<BYTE> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
#else
    std::vector<BYTE> bytes;
#endif
    bytes.insert(bytes.end(), data, data + size);
    const standin::AccountSnapshot before = standin::TakeSnapshot();
    standin::Image image;
    std::string error;
    if (standin::DecodeImage(bytes.data(), bytes.size(), "fuzz", image, error)) {
        standin::ImageBitmap bitmap;
        if (!standin::CreateImageBitmap(image, bitmap)) {
            std::abort();
        }
        standin::DeleteImageBitmap(bitmap);
    } else if (error.empty()) {
        std::abort();
    }
    if (!(before == standin::TakeSnapshot())) {
        std::abort();
    }
    return 0;
}
