// Opening a module by path and finding its exports, as the platform's
// loader does: each platform's own part (linux/module.cpp with dlopen,
// windows/module.cpp with LoadLibraryEx).
#ifndef ZBUDF_DDL_MODULE_H
#define ZBUDF_DDL_MODULE_H

#include <string>

namespace zbddl {

// Loads the module at path, which names a file (a bare name is taken in
// the current folder, never looked up in the loader's search path). nullptr,
// with the loader's reason in why, when it cannot be loaded. The module
// stays loaded for the life of the process.
void* load_module(const std::string& path, std::string& why);

// The address of an export of a loaded module; nullptr when it has none.
void* module_symbol(void* module, const char* symbol);

}  // namespace zbddl

#endif  // ZBUDF_DDL_MODULE_H
