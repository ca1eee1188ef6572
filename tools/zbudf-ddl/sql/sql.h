// Firebird 3's SQL as the scripts and queries of zbudf-ddl write it: names
// that must be quoted, string literals, character sets, and the types of a
// declaration.
#ifndef ZBUDF_DDL_SQL_H
#define ZBUDF_DDL_SQL_H

#include <string>
#include <string_view>

namespace zbddl {

// The name of a function as a statement must write it: quoted when
// Firebird 3 reserves the word ("TRIM"), as it is otherwise.
std::string sql_name(const std::string& name);

// Whether Firebird 6 reserves the name ("LTRIM"), which earlier releases do
// not: a dialect-3 database declares it quoted, which names the same
// function in every release.
bool quoted_from_6(const std::string& name);

// A string literal: quotes doubled, so no module name can end it early.
std::string sql_literal(std::string_view s);

// Text for a comment line of a script: every control character (a newline
// would end the comment and start SQL) written as '?'.
std::string comment_text(std::string_view s);

// Reads the argument of --module-name: any text without control characters
// (which would end a script's comment line) or '!' (which ends the module
// part of an external routine's name). False, after a message on standard
// error, for any other text.
bool read_module_name(const char* arg, std::string& name);

// Reads the argument of --charset into charset: a character set Firebird 3
// knows, in any case, written upper. False (after a message on standard
// error naming the sets it knows) for any other text.
bool read_charset(const char* arg, std::string& charset);

// A catalogue type as a declaration writes it: a text type (CSTRING(n),
// VARCHAR(n), CHAR(n)) gets the CHARACTER SET clause when a character set
// was chosen; every other type is written as it is.
std::string declared_type(const std::string& type, const std::string& charset);

// A catalogue type as an external routine's signature has it: the
// NUL-terminated CSTRING(n) of the legacy calling convention becomes
// VARCHAR(n), every other type stays as it is.
std::string routine_type(const std::string& type);

}  // namespace zbddl

#endif  // ZBUDF_DDL_SQL_H
