#pragma once
// The wide functions of kernel32, reached by name: the product's import
// table must stay within what Windows 98 and NT 4.0 export, and 98's
// kernel32 has most of them only as stubs anyway. Entries are resolved in
// function-local statics (the scan thread asks too, and the runtime guards
// those), not in OptionalEntry's map, which is the window thread's.

#include "sys/OptionalEntry.h"

#include <windows.h>

namespace tw::path_detail {

// Resolved whatever the system: a test that pretends to be on Windows 98
// first must not leave the entry null for the rest of the run. Windows
// 98's stubs are never called, as every use asks IsNtFamily.
template <typename F>
F Kernel(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? SystemEntry<F>(kernel, name) : nullptr;
}

}  // namespace tw::path_detail

// One resolved entry per name, null off the NT family; the static in each
// is initialised once, under the runtime's guard. Used inside
// tw::path_detail in the file that calls the entry.
#define TW_WIDE_ENTRY(Name, ...)                               \
    using Name##Fn = __VA_ARGS__;                               \
    inline Name##Fn Name##Entry() {                             \
        static const Name##Fn entry = Kernel<Name##Fn>(#Name);  \
        return IsNtFamily() ? entry : nullptr;                  \
    }
