// What zbudf_catalogue.h holds, for the scripts that check the modules and
// the declaration scripts against it:
//   catalogue_table counts    entries, distinct entry points, exports
//   catalogue_table exports   every exported entry point, one a line
#include "zbudf_catalogue.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    namespace c = zb::catalogue;
    if (argc == 2 && std::strcmp(argv[1], "counts") == 0) {
        std::printf("%zu %zu %zu\n", c::entries, c::entry_points, c::exports);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "exports") == 0) {
        for (const c::Signature& s : c::exported)
            std::printf("%.*s\n", static_cast<int>(s.entry_point.size()), s.entry_point.data());
        return 0;
    }
    std::fprintf(stderr, "usage: catalogue_table counts|exports\n");
    return 2;
}
