// The statements of the scripts, one function per kind: the legacy
// declarations (legacy.cpp), the external routines (routines.cpp), the
// dialect-3 block around a quoted name (quoted.cpp), and the walk over the
// functions a database declares that the switch and the drop scripts share
// (walk.cpp).
#ifndef ZBUDF_DDL_STATEMENTS_H
#define ZBUDF_DDL_STATEMENTS_H

#include <string>

#include "catalogue/catalogue.h"

namespace zbddl {

// DECLARE EXTERNAL FUNCTION ... ENTRY_POINT ... MODULE_NAME module_name.
void print_declaration(const Declaration& d, const std::string& module_name,
                       const std::string& charset);

// CREATE FUNCTION ... EXTERNAL NAME 'module_name!entry' ENGINE UDR.
void print_routine(const Declaration& d, const std::string& module_name,
                   const std::string& charset);

// Prints a statement that declares function `name`, ending in ';'. A name
// that must be quoted ("TRIM") cannot be written in a dialect-1 database:
// there the statement runs from a block that declares it only in dialect 3
// and otherwise prints a line saying it was left out.
void print_declaring_statement(const std::string& name, const std::string& statement);

// The scripts over what a database declares. legacy_module is the
// MODULE_NAME of the legacy declarations, udr_module the module of the
// external routines' EXTERNAL NAME 'udr_module!entry'.
//
// The legacy drop script: DROP EXTERNAL FUNCTION for each legacy function of
// legacy_module on one of the catalogue's entry points.
void print_legacy_drop(const Catalogue& catalogue, const std::string& legacy_module,
                       const std::string& udr_module);
// The external routines' drop script: DROP FUNCTION for each routine of
// udr_module.
void print_routine_drop(const Catalogue& catalogue, const std::string& udr_module,
                        const std::string& legacy_module);
// The switch: ALTER FUNCTION for each legacy function of legacy_module
// whose declaration matches its entry point's catalogue signature. False,
// after a message, when the catalogue gives an entry point two signatures.
bool print_switch(const Catalogue& catalogue, const std::string& legacy_module,
                  const std::string& udr_module);

// The shape the three share (walk.cpp): a block visiting, in name order,
// each function of RDB$FUNCTIONS f that `selection` takes and for which
// `signature` is not NULL, then a check that fails when one was left alone.
// In scope for `act`, PSQL run for each function: fn (its name), ep (its
// RDB$ENTRYPOINT), sig (the value of `signature`), sql_name (the name as a
// statement of the database's dialect writes it) and why, NULL unless the
// name cannot be written. The act does its statement or sets why; the line
// printed is "fn (ep): " and then `done` (a PSQL expression) or `not_done`
// and why.
struct Walk {
    std::string selection;  // SQL condition on f
    std::string signature;  // SQL expression on f
    std::string variables;  // DECLARE lines of the act
    std::string act;
    std::string done;
    std::string not_done;
    std::string none;     // the line when no function was found
    std::string before;   // PSQL before the visit
    std::string after;    // PSQL after the visit (more lines may be SUSPENDed)
    std::string context;  // the session variable that carries the count left alone
    std::string failure;  // the check's message, before the count
};
void print_walk(const Walk& walk);

// The SQL condition on RDB$FUNCTIONS f that takes the legacy functions of
// module_name: MODULE_NAME module_name with or without a folder before it
// and ".so" or ".dll" after it, in any case, and ENTRY_POINT one of the
// catalogue's.
std::string legacy_functions(const Catalogue& catalogue, const std::string& module_name);

// The SQL condition on RDB$FUNCTIONS f that takes the external routines of
// udr_module: engine UDR, EXTERNAL NAME 'udr_module!...'.
std::string routines_of(const std::string& udr_module);

// A CASE on f.RDB$ENTRYPOINT giving each of the catalogue's entry points its
// signature in the words the switch compares ("DOUBLE PRECISION, INTEGER
// RETURNS DOUBLE PRECISION BY VALUE"). Empty, after a message, when the
// catalogue gives one entry point two signatures.
std::string signature_table(const Catalogue& catalogue);

// The act of a drop script: for function fn whose `why` is NULL, why names
// the objects using it (RDB$DEPENDENCIES), which would make the engine
// refuse the drop at COMMIT; a function nothing uses is dropped with
// `verb` sql_name (DROP FUNCTION, DROP EXTERNAL FUNCTION).
Walk drop_walk(const std::string& verb);

}  // namespace zbddl

#endif  // ZBUDF_DDL_STATEMENTS_H
