// The drivers' debug output and the switch of the engine side.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine.h"
#include "platform/standin.h"

namespace {

standin::TraceSink& Sink() {
    static standin::TraceSink sink;
    return sink;
}

bool TraceToStandardError() {
    static const bool on = [] {
        const char* value = std::getenv("VDRA_TRACE");
        return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
    }();
    return on;
}

}  // namespace

namespace standin {

void SetTraceSink(TraceSink sink) { Sink() = std::move(sink); }

}  // namespace standin

void EngDebugPrint(const char* prefix, const char* format, va_list args) {
    const bool toSink = static_cast<bool>(Sink());
    if ((!toSink && !TraceToStandardError()) || format == nullptr) {
        return;
    }
    char message[512];
    const int length = std::vsnprintf(message, sizeof(message), format, args);
    if (length < 0) {
        return;
    }
    std::string line = prefix != nullptr ? prefix : "";
    line += message;
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    if (toSink) {
        Sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
