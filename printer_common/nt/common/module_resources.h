// Registers the library's own resources (the resident fonts' metric
// records) under its module name for as long as the library is loaded.
#pragma once

#include "platform/types.h"

namespace vdra {

class ModuleResources {
public:
    explicit ModuleResources(const WCHAR* moduleName);
    ~ModuleResources();
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

private:
    const WCHAR* m_moduleName;
};

}  // namespace vdra
