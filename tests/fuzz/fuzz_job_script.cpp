// Job scripts of any bytes through the script reader: one parses, or it is
// refused with a message that says where.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "job_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    player::JobScript script;
    std::string error;
    if (player::ParseJobScript(text, script, error) != error.empty()) {
        std::abort();
    }
    return 0;
}
