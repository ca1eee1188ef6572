// The script job. The create scripts: a header that says what the script
// does, a statement per catalogue entry, COMMIT. The drop scripts and the
// switch (--udr --alter) and the way back (--alter) instead work on what
// the database declares (walk.cpp). --udr chooses the external routines
// over the legacy declarations.
#include <cstdio>

#include "jobs.h"
#include "scripts/statements.h"

namespace zbddl {

int write_scripts(const Request& request)
{
    const bool udr = request.has(option_udr);
    const bool drop = request.has(option_drop);
    const bool alter = request.has(option_alter);
    const std::string& charset = request.charset;
    // --module-name names the module the script's statements name: with
    // --udr the external routines', else the legacy one's.
    const std::string legacy_module =
        !udr && !request.module_name.empty() ? request.module_name : legacy_module_name;
    const std::string udr_module =
        udr && !request.module_name.empty() ? request.module_name : udr_module_name;

    Catalogue catalogue = read_catalogue(request.module_path);
    if (!catalogue.error.empty()) {
        std::fprintf(stderr, "zbudf-ddl: %s\n", catalogue.error.c_str());
        return 1;
    }

    if (alter)
        return (udr ? print_switch(catalogue, legacy_module, udr_module)
                    : print_switch_back(catalogue, legacy_module, udr_module))
                   ? 0
                   : 1;
    if (drop) {
        if (udr)
            print_routine_drop(catalogue, udr_module, legacy_module);
        else
            print_legacy_drop(catalogue, legacy_module, udr_module);
        return 0;
    }

    if (udr) {
        std::printf("-- Declares the functions of the zbUdf catalogue as external routines of module\n"
                    "-- %s (file lib%s.so, on Windows %s.dll, in the UDR folder), written by zbudf-ddl.\n",
                    udr_module.c_str(), udr_module.c_str(), udr_module.c_str());
    } else {
        std::printf("-- Declares the functions of module %s, written by zbudf-ddl from its catalogue.\n",
                    legacy_module.c_str());
    }
    if (!charset.empty())
        std::printf("-- Text arguments and results are declared in character set %s.\n",
                    charset.c_str());
    std::printf("-- Run it with isql in the database that is to use them.\n\n");
    for (const Declaration& d : catalogue.declarations) {
        if (udr)
            print_routine(d, udr_module, charset);
        else
            print_declaration(d, legacy_module, charset);
    }
    std::printf("COMMIT;\n");
    return 0;
}

}  // namespace zbddl
