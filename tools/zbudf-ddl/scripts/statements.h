// The statements of the scripts, one function per kind: the legacy
// declarations (legacy.cpp), the external routines (routines.cpp), the
// dialect-3 block around a quoted name (quoted.cpp), the way back from the
// external routines (back.cpp), and the walk over the functions a database
// declares that the switch, the way back and the drop scripts share
// (walk.cpp).
#ifndef ZBUDF_DDL_STATEMENTS_H
#define ZBUDF_DDL_STATEMENTS_H

#include <string>
#include <vector>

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
// The way back: ALTER FUNCTION for each external routine of udr_module on
// one of the catalogue's entry points, which becomes a PSQL function of the
// same signature returning the answer of a legacy function of
// legacy_module declared for it under a name of the script's own (a hidden
// declaration, marked by its comment). False as print_switch.
bool print_switch_back(const Catalogue& catalogue, const std::string& legacy_module,
                       const std::string& udr_module);

// The comment that marks a hidden declaration of the way back, and the SQL
// condition on RDB$FUNCTIONS h (an alias) that takes those.
constexpr const char* hidden_mark = "zbUdf-switch.sql: the legacy declaration that ";
std::string hidden_declarations(const std::string& h);
// An SQL query giving the name of the hidden declaration that the function
// named by `function` (an SQL expression) calls, NULL when none.
std::string wrapped_by(const std::string& function);
// The SQL condition on RDB$FUNCTIONS f that takes the legacy functions of
// legacy_module (legacy_functions) but the hidden declarations, and the
// functions switched back, which call one. With unused_hidden, a hidden
// declaration no function calls any more is taken too.
std::string legacy_or_switched_back(const Catalogue& catalogue, const std::string& legacy_module,
                                    bool unused_hidden);
// The SQL expression on f giving the entry point of a legacy function, or
// of the hidden declaration a function switched back calls.
std::string legacy_entry_point();

// The shape the three share (walk.cpp): a block visiting, in name order,
// each function of RDB$FUNCTIONS f that `selection` takes and for which
// `signature` is not NULL, COMMIT, then a block that prints what was done
// and a check that fails when one was left alone. In scope for `act`, PSQL
// run for each function: fn (its name), ep (its RDB$ENTRYPOINT), sig (the
// value of `signature`), sql_name (the name as a statement of the
// database's dialect writes it) and why, NULL unless the name cannot be
// written. The act does its statement or sets why; the line kept is
// "fn (ep): " and then `done` (a PSQL expression) or `not_done` and why.
// The lines are printed only after the COMMIT, once it is done: a COMMIT
// that fails gives one line saying that nothing was `verb`. Nothing is
// visited while other attachments use the database or while it is
// read-only: one line says so.
struct Walk {
    std::string selection;  // SQL condition on f
    std::string signature;  // SQL expression on f
    std::string variables;  // DECLARE lines of the act
    std::string act;
    std::string done;
    std::string not_done;
    std::string none;     // the line when no function was found
    std::string before;   // PSQL before the visit
    std::string probe;    // PSQL after the refusals; may set refusal when pending > 0 and it is NULL
    std::string extra;    // PSQL after the visit; keeps more lines (keep_line), counts left_alone
    std::string after;    // PSQL of the printing block once the COMMIT is done; may SUSPEND LINE
    std::string after_variables;  // DECLARE lines of `after`
    std::string context;  // the prefix of the session variables that carry the lines and counts
    std::string failure;  // the check's message, before the count
    std::string verb;     // "switched", "dropped"
    std::string committed;  // PSQL condition: the change to function :fn is in the database
    std::string commit_failed;  // the words after "nothing was <verb>: the COMMIT failed"
    std::string entry_point = "TRIM(f.RDB$ENTRYPOINT)";  // SQL expression on f: ep
};
void print_walk(const Walk& walk);

// PSQL that keeps `line` (a variable of the visiting block) as the next
// line to print after the COMMIT.
std::string keep_line(const Walk& walk);

// PSQL setting `target` to the name in `source` as a statement of the
// database's dialect writes it (db_dialect), or leaving it NULL where the
// dialect cannot write it; needs name_rest and quote_at.
std::string quote_name(const std::string& target, const std::string& source);

// A PSQL expression naming the object of RDB$DEPENDENCIES d that depends
// on a function, as the DBA wrote it: "view V", "computed column T.C",
// "CHECK constraint C_LEN of table T", "procedure P", ...
std::string dependent_words();

// The printing block's rebuild of every index over a function the run
// changed (the session variables of `walk`), each ALTER INDEX ... INACTIVE
// and ACTIVE in a transaction of its own, one line each; and one line per
// CHECK constraint and computed column over them, whose meaning changes
// with the function. Adds to not_rebuilt. `change` says what the function
// now answers.
std::string rebuild_indexes(const Walk& walk, const std::string& change);
constexpr const char* rebuild_variables = R"(  DECLARE ix VARCHAR(63) CHARACTER SET UTF8;
  DECLARE ix_before VARCHAR(63) CHARACTER SET UTF8;
  DECLARE ix_table VARCHAR(63) CHARACTER SET UTF8;
  DECLARE ix_sql VARCHAR(130) CHARACTER SET UTF8;
  DECLARE ix_unique SMALLINT;
  DECLARE ix_inactive SMALLINT;
  DECLARE ix_uses VARCHAR(250) CHARACTER SET UTF8;
  DECLARE ix_step VARCHAR(10);
  DECLARE k INTEGER;
  DECLARE code INTEGER;
  DECLARE dependent VARCHAR(150) CHARACTER SET UTF8;
)";

// The DECLARE lines of the variables a reading of a function's parameters
// uses, argument_kind's among them.
constexpr const char* argument_variables = R"(  DECLARE arg_pos SMALLINT;
  DECLARE arg_type SMALLINT;
  DECLARE arg_scale SMALLINT;
  DECLARE arg_length INTEGER;
  DECLARE arg_set VARCHAR(63) CHARACTER SET UTF8;
  DECLARE arg_kind VARCHAR(40) CHARACTER SET UTF8;
  DECLARE arg_routine_type VARCHAR(120) CHARACTER SET UTF8;
  DECLARE declared VARCHAR(1000) CHARACTER SET UTF8;
  DECLARE params VARCHAR(2000) CHARACTER SET UTF8;
  DECLARE result_kind VARCHAR(60) CHARACTER SET UTF8;
  DECLARE result_type VARCHAR(120) CHARACTER SET UTF8;
)";

// PSQL setting arg_kind to the words of the catalogue's signatures for a
// parameter of RDB$FIELD_TYPE arg_type and scale arg_scale ("INTEGER",
// "CSTRING" for field type 40, "VARCHAR" for 37, ...).
constexpr const char* argument_kind = R"(      arg_kind = CASE
          WHEN arg_scale <> 0 THEN 'NUMERIC'
          WHEN arg_type = 7 THEN 'SMALLINT'
          WHEN arg_type = 8 THEN 'INTEGER'
          WHEN arg_type = 16 THEN 'BIGINT'
          WHEN arg_type = 10 THEN 'FLOAT'
          WHEN arg_type = 27 THEN 'DOUBLE PRECISION'
          WHEN arg_type = 12 THEN 'DATE'
          WHEN arg_type = 13 THEN 'TIME'
          WHEN arg_type = 35 THEN 'TIMESTAMP'
          WHEN arg_type = 40 THEN 'CSTRING'
          WHEN arg_type = 14 THEN 'CHAR'
          WHEN arg_type = 37 THEN 'VARCHAR'
          WHEN arg_type = 261 THEN 'BLOB'
          ELSE 'field type ' || arg_type
        END;
)";

// The words of an engine's refusal that a WHEN ANY block caught: PSQL
// setting why to "the engine refused STATEMENT: words (SQLCODE n, GDSCODE
// n)", the words naming the missing privilege, a read-only database, an
// object in use. For function :fn.
std::string engine_refusal(const std::string& statement);

// The SQL condition on RDB$FUNCTIONS f that takes the legacy functions of
// module_name: MODULE_NAME module_name with or without a folder before it
// and ".so" or ".dll" after it, in any case, and ENTRY_POINT one of the
// catalogue's or of the module's other exports.
std::string legacy_functions(const Catalogue& catalogue, const std::string& module_name);

// The entry points the module exports beside its catalogue's (getudf,
// getparam, ZB_datetime_to_str, ...), which a database may declare by hand
// as legacy functions and which have no external routine.
std::vector<std::string> other_entry_points(const Catalogue& catalogue);

// The SQL condition on RDB$FUNCTIONS f that takes the external routines of
// udr_module: engine UDR, EXTERNAL NAME 'udr_module!...'.
std::string routines_of(const std::string& udr_module);

// A CASE on `key` (an SQL expression on f, the entry point) giving each of the
// catalogue's entry points its signature in the words the switch compares
// ("DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE"). Empty,
// after a message, when the catalogue gives one entry point two signatures.
std::string signature_table(const Catalogue& catalogue,
                            const std::string& key = "TRIM(f.RDB$ENTRYPOINT)");

// The act of a drop script: for function fn whose `why` is NULL, why names
// the objects using it (RDB$DEPENDENCIES), which would make the engine
// refuse the drop at COMMIT; a function nothing uses is dropped with
// `verb` sql_name (DROP FUNCTION, DROP EXTERNAL FUNCTION), or with
// `statement` (a PSQL expression) followed by sql_name, then PSQL `then`.
Walk drop_walk(const std::string& verb, const std::string& statement = "",
               const std::string& then = "");

}  // namespace zbddl

#endif  // ZBUDF_DDL_STATEMENTS_H
