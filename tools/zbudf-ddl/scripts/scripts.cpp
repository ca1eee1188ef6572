// The script job: a header that says what the script does, a statement per
// catalogue entry, COMMIT. --udr chooses the external routines over the
// legacy declarations; --drop, or with --udr --alter, what the statements do.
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
    const std::string module_name = !request.module_name.empty() ? request.module_name
                                    : udr                        ? udr_module_name
                                                                 : legacy_module_name;

    Catalogue catalogue = read_catalogue(request.module_path);
    if (!catalogue.error.empty()) {
        std::fprintf(stderr, "zbudf-ddl: %s\n", catalogue.error.c_str());
        return 1;
    }

    if (udr) {
        std::printf("-- %s the functions of the zbUdf catalogue as external routines of module\n"
                    "-- %s (file lib%s.so, on Windows %s.dll, in the UDR folder), written by zbudf-ddl.\n",
                    drop ? "Drops" : alter ? "Turns declared legacy functions into" : "Declares",
                    module_name.c_str(), module_name.c_str(), module_name.c_str());
    } else {
        std::printf("-- %s the functions of module %s, written by zbudf-ddl from its catalogue.\n",
                    drop ? "Drops" : "Declares", module_name.c_str());
    }
    if (!drop && !charset.empty())
        std::printf("-- Text arguments and results are declared in character set %s.\n",
                    charset.c_str());
    std::printf("-- Run it with isql in the database that is to use them.\n\n");
    for (const Declaration& d : catalogue.declarations) {
        if (udr && drop)
            print_drop_routine(d);
        else if (udr)
            print_routine(d, module_name, charset, alter ? "ALTER" : "CREATE");
        else if (drop)
            print_drop_declaration(d);
        else
            print_declaration(d, module_name, charset);
    }
    std::printf("%sCOMMIT;\n", drop ? "\n" : "");
    return 0;
}

}  // namespace zbddl
