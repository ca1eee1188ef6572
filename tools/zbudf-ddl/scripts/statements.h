// The statements of the scripts, one function per kind: the legacy
// declarations (legacy.cpp) and the external routines (routines.cpp).
#ifndef ZBUDF_DDL_STATEMENTS_H
#define ZBUDF_DDL_STATEMENTS_H

#include <string>

#include "catalogue/catalogue.h"

namespace zbddl {

// DECLARE EXTERNAL FUNCTION ... ENTRY_POINT ... MODULE_NAME module_name.
void print_declaration(const Declaration& d, const std::string& module_name,
                       const std::string& charset);
void print_drop_declaration(const Declaration& d);

// verb is CREATE or ALTER: FUNCTION ... EXTERNAL NAME 'module_name!entry'
// ENGINE UDR; the rest of the statement is the same.
void print_routine(const Declaration& d, const std::string& module_name,
                   const std::string& charset, const char* verb);
void print_drop_routine(const Declaration& d);

}  // namespace zbddl

#endif  // ZBUDF_DDL_STATEMENTS_H
