// The module loader on Windows: LoadLibraryEx on the full path, with the
// module's own folder searched first for the DLLs it imports, as the server
// loads a UDF module. The module's ib_util.dll is the one already loaded
// (the root's, which the check loads first), else the one in this program's
// folder, as the server has its own loaded.
#include <windows.h>

#include <cstdio>

#include "catalogue/module.h"
#include "windows/paths.h"

namespace zbddl {

std::string system_message(unsigned long code)
{
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", code);
    return n > 0 ? std::string(text, n) + " (" + number + ")" : std::string(number);
}

void* load_module(const std::string& path, std::string& why)
{
    // The altered search order (the module's folder, the system's, the
    // current one, PATH) leaves out this program's folder, where it lies in
    // a server's root beside the server's ib_util.dll.
    const std::string ib_util = join(program_folder(), "ib_util.dll");
    if (!GetModuleHandleA("ib_util.dll") && GetFileAttributesA(ib_util.c_str()) != INVALID_FILE_ATTRIBUTES)
        LoadLibraryExA(ib_util.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The altered search order holds for a full path only.
    const std::string file = full_path(path);
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) why = system_message(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* module_symbol(void* module, const char* symbol)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), symbol));
}

}  // namespace zbddl
