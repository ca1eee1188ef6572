// The module loader on Linux: dlopen, which looks a name without a '/' up in
// the library path, so such a name is opened as ./NAME.
#include <dlfcn.h>

#include "catalogue/module.h"

namespace zbddl {

void* load_module(const std::string& path, std::string& why)
{
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        why = reason ? reason : "unknown reason";
    }
    return module;
}

void* module_symbol(void* module, const char* symbol)
{
    return dlsym(module, symbol);
}

}  // namespace zbddl
