// The module registry: driver libraries register their resources under their
// module names, and the drivers reach them with LoadLibraryW.
#include <dlfcn.h>

#include <list>
#include <string>

#include "internal.h"
#include "platform/engine.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace standin::detail {
// The export of the built-in "USERENV.DLL" (environment.cpp).
BOOL AllUsersProfileDirectory(LPWSTR lpProfileDir, DWORD* lpcchSize);
}  // namespace standin::detail

namespace {

// The address of a Resource is the HRSRC that FindResourceW hands out, so such a handle holds just
// until RegisterModule refills the vector or the module is removed.
struct Resource {
    standin::ResourceEntry entry;
    bool missing = false;
};

// The address of a Module is its HMODULE. Modules live in a std::list because its nodes stay put
// when others come and go; a vector would move them and break the handles already given out.
struct Module {
    std::u16string key;  // folded, without ".dll"
    std::vector<Resource> resources;
    std::vector<std::pair<std::string, FARPROC>> exports;
    // Raised by LoadLibraryW and lowered by ReleaseReference. Reaching zero does not remove the
    // module; UnregisterModule does that.
    long references = 0;
};

constexpr std::u16string_view kUserEnvKey = u"userenv";

// Modules of the system that the drivers load by name: present from the start,
// with exports and no resources.
std::list<Module> BuiltInModules() {
    std::list<Module> modules;
    modules.push_back(Module{
        std::u16string(kUserEnvKey),
        {},
        {{"GetAllUsersProfileDirectoryW", reinterpret_cast<FARPROC>(&standin::detail::AllUsersProfileDirectory)}},
        0});
    return modules;
}

// Built on first use, so a module can register itself from a static initializer, whatever order
// those run in.
std::list<Module>& Registry() {
    static std::list<Module> modules = BuiltInModules();
    return modules;
}

std::u16string ModuleKey(std::u16string_view name) {
    std::u16string key = standin::detail::FoldCase(name);
    // The suffix test runs on the folded name, so it relies on FoldCase giving lower case.
    // "USERENV.DLL" becomes "userenv.dll", 11 units, and is cut to the 7 of "userenv"; a directory
    // in the name would stay in the key.
    if (key.size() >= 4 && key.compare(key.size() - 4, 4, u".dll") == 0) {
        key.resize(key.size() - 4);
    }
    return key;
}

Module* FindByKey(const std::u16string& key) {
    for (Module& module : Registry()) {
        if (module.key == key) {
            return &module;
        }
    }
    return nullptr;
}

// Compares h with the addresses of the live modules and does not dereference it, so a null handle
// or one that matches no module gives nullptr instead of a bad read.
Module* FromHandle(HMODULE h) {
    for (Module& module : Registry()) {
        if (reinterpret_cast<HMODULE>(&module) == h) {
            return &module;
        }
    }
    return nullptr;
}

HMODULE ToHandle(Module* module) { return reinterpret_cast<HMODULE>(module); }

bool IsIntResource(LPCWSTR p) { return reinterpret_cast<ULONG_PTR>(p) < 0x10000; }

BOOL ReleaseReference(HANDLE h) {
    Module* module = FromHandle(static_cast<HMODULE>(h));
    // A module without open references is refused as well, so the count cannot drop below zero.
    if (module == nullptr || module->references <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --module->references;
    standin::detail::CountDown(standin::Account::ModuleRefs);
    return TRUE;
}

}  // namespace

namespace standin {

// Registering a name again keeps the Module node, and with it the handle and reference count, and
// replaces just the resources. The entries are copied, but LoadResource later hands out their data
// pointers, so the data must outlive the registration.
void RegisterModule(const char16_t* name, const ResourceEntry* entries, std::size_t count) {
    std::u16string key = ModuleKey(name);
    Module* module = FindByKey(key);
    if (module == nullptr) {
        Registry().push_back(Module{key, {}, {}, 0});
        module = &Registry().back();
    }
    module->resources.clear();
    for (std::size_t i = 0; i < count; ++i) {
        module->resources.push_back(Resource{entries[i], false});
    }
}

void UnregisterModule(const char16_t* name) {
    std::u16string key = ModuleKey(name);
    Registry().remove_if([&](const Module& module) { return module.key == key; });
}

void SetResourceMissing(const char16_t* moduleName, ULONG type, ULONG name, bool missing) {
    Module* module = FindByKey(ModuleKey(moduleName));
    if (module == nullptr) {
        return;
    }
    for (Resource& resource : module->resources) {
        if (resource.entry.type == type && resource.entry.name == name) {
            resource.missing = missing;
        }
    }
}

HMODULE FindModule(const char16_t* name) { return ToHandle(FindByKey(ModuleKey(name))); }

bool LoadDriverLibrary(const std::string& dir, const std::string& name, DriverLibrary& out, std::string& error) {
    std::string path = (dir.empty() ? ExecutableDirectory() : dir) + "/" + name + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot load driver library " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return false;
    }
    std::u16string wideName(name.begin(), name.end());
    HMODULE module = FindModule(wideName.c_str());
    if (module == nullptr) {
        dlclose(handle);
        error = "library " + path + " registered no module named " + name;
        return false;
    }
    out.handle = handle;
    out.module = module;
    out.name = name;
    return true;
}

void* DriverSymbol(const DriverLibrary& lib, const char* symbol) {
    // On Linux a null handle means RTLD_DEFAULT to dlsym, which would search the whole process;
    // the check keeps an unloaded library from finding someone else's symbol.
    return lib.handle != nullptr ? dlsym(lib.handle, symbol) : nullptr;
}

void UnloadDriverLibrary(DriverLibrary& lib) {
    if (lib.handle != nullptr) {
        dlclose(lib.handle);
    }
    lib = DriverLibrary{};
}

}  // namespace standin

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
    if (lpLibFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Module* module = FindByKey(ModuleKey(lpLibFileName));
    if (module == nullptr || standin::ShouldFail(standin::Fault::LoadLibrary) ||
        (module->key == kUserEnvKey && standin::ShouldFail(standin::Fault::UserEnvModule))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++module->references;
    standin::detail::CountUp(standin::Account::ModuleRefs);
    return ToHandle(module);
}

BOOL FreeLibrary(HMODULE hLibModule) { return ReleaseReference(hLibModule); }

BOOL EngFreeModule(HANDLE h) { return ReleaseReference(h); }

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    Module* module = FromHandle(hModule);
    if (module == nullptr || lpProcName == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (module->key == kUserEnvKey && standin::ShouldFail(standin::Fault::UserEnvEntry)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Names are compared case-sensitively. RegisterModule leaves exports empty, so just the
    // built-in module can yield a procedure.
    for (const auto& [name, proc] : module->exports) {
        if (name == lpProcName) {
            return proc;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    Module* module = FromHandle(hModule);
    if (module == nullptr || !IsIntResource(lpName) || !IsIntResource(lpType)) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return nullptr;
    }
    auto name = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(lpName));
    auto type = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(lpType));
    if (standin::ShouldFail(standin::Fault::FindResource)) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return nullptr;
    }
    for (Resource& resource : module->resources) {
        if (resource.entry.name == name && resource.entry.type == type && !resource.missing) {
            return reinterpret_cast<HRSRC>(&resource);
        }
    }
    SetLastError(ERROR_RESOURCE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    Module* module = FromHandle(hModule);
    if (module == nullptr || hResInfo == nullptr || standin::ShouldFail(standin::Fault::LoadResource)) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return nullptr;
    }
    for (Resource& resource : module->resources) {
        if (reinterpret_cast<HRSRC>(&resource) == hResInfo) {
            // This is the registered data itself, not a block from GlobalAlloc; passing it to
            // GlobalFree would abort.
            return static_cast<HGLOBAL>(const_cast<void*>(resource.entry.data));
        }
    }
    SetLastError(ERROR_RESOURCE_NOT_FOUND);
    return nullptr;
}

// An unknown handle gives 0 without setting the last error, which looks the same as an empty
// resource.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    Module* module = FromHandle(hModule);
    if (module == nullptr) {
        return 0;
    }
    for (Resource& resource : module->resources) {
        if (reinterpret_cast<HRSRC>(&resource) == hResInfo) {
            return resource.entry.size;
        }
    }
    return 0;
}
