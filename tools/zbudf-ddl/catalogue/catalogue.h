// The catalogue reader every job of zbudf-ddl starts from: it loads a zbUdf
// module by path and asks it for its own declarations through its getparam
// and getudf entry points, so that whatever the tool writes matches the
// module it was made from.
#ifndef ZBUDF_DDL_CATALOGUE_H
#define ZBUDF_DDL_CATALOGUE_H

#include <cstddef>
#include <string>
#include <vector>

namespace zbddl {

// One catalogue text taken apart: "NAME ENTRY [ARG, ...] RETURNS TYPE
// [BY VALUE | FREE_IT]". Types are in upper case with single blanks:
// SMALLINT, INTEGER, BIGINT, FLOAT, DOUBLE PRECISION, DATE, TIME, TIMESTAMP
// or CSTRING(n) with n in 1..32767.
struct Declaration {
    std::string name;  // upper case
    std::string entry_point;
    std::vector<std::string> arguments;
    std::string result;
    std::string mode;  // "BY VALUE", "FREE_IT" or empty
    std::string text;  // as the module gave it
};

// What a module says of itself: loaded tells whether the loader took it; error
// is empty when every catalogue entry was read.
struct Catalogue {
    bool loaded = false;
    std::vector<Declaration> declarations;
    std::string error;
    // The longest text getudf answers with, an entry's or the one it gives
    // for an index past the last.
    size_t longest_text = 0;
    void* module = nullptr;  // the handle of load_module (catalogue/module.h)
};

// Loads the module and reads its catalogue. The module stays loaded: the
// texts it returned live in it.
Catalogue read_catalogue(const std::string& path);

// Does the module of a read catalogue export the symbol?
bool exports(const Catalogue& catalogue, const char* symbol);

}  // namespace zbddl

#endif  // ZBUDF_DDL_CATALOGUE_H
