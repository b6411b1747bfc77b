// What a driver library's image provides to the loader: its resources,
// registered under the library's module name while it is loaded.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace standin {

struct ResourceEntry {
    ULONG type;
    ULONG name;
    USHORT language;
    const void* data;
    DWORD size;
};

// Registers a module's resources under its name (matched without regard to
// case, with or without ".dll"). The entries must outlive the registration.
void RegisterModule(const char16_t* name, const ResourceEntry* entries, std::size_t count);
void UnregisterModule(const char16_t* name);

}  // namespace standin
