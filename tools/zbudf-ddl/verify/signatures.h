// What the verification query compares a declaration with: each entry point
// of the module a user may declare, with its fields as the system tables
// hold them (RDB$FIELD_TYPE, RDB$MECHANISM), and whether the UDR module has
// an external routine of the same name.
#ifndef ZBUDF_DDL_SIGNATURES_H
#define ZBUDF_DDL_SIGNATURES_H

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace zbddl {

// RDB$FIELD_TYPE of the types a signature names.
enum FieldType : int {
    smallint_type = 7,
    integer_type = 8,
    float_type = 10,
    date_type = 12,
    time_type = 13,
    char_type = 14,
    bigint_type = 16,
    double_type = 27,
    timestamp_type = 35,
    varchar_type = 37,
    cstring_type = 40,
    blob_type = 261,
    // Types a declaration may name that no entry point takes; the last five
    // are Firebird 4's.
    d_float_type = 11,
    boolean_type = 23,
    decfloat16_type = 24,
    decfloat34_type = 25,
    int128_type = 26,
    time_tz_type = 28,
    timestamp_tz_type = 29,
    // Wildcards, no field type of the engine: an argument the entry point
    // ignores, one it hands back by address (anything but a BLOB), and a
    // result of the declared argument 1's type and length.
    any_type = 0,
    any_type_but_blob = 1,
    type_of_argument_1 = 2,
};

// RDB$MECHANISM, and a wildcard for an argument the entry point ignores.
enum Mechanism : int {
    free_it = -1,
    by_value = 0,
    by_reference = 1,
    by_descriptor = 2,
    null_by_reference = 5,  // declared NULL: a null address for SQL NULL
    any_mechanism = 9,
};

struct Field {
    int type;  // a FieldType
    int length;  // characters of a text type, else 0
    int mechanism;  // a Mechanism
};

struct Signature {
    std::string entry_point;
    bool routine;  // the UDR module has a routine of this name and fields
    std::vector<Field> fields;  // the result, then the arguments
};

// One signature per entry point of the catalogue (routines), then one per
// other export the module has (include/zbudf.h). nullopt after a message on
// standard error when the catalogue cannot be checked: an entry point
// declared twice, differently, or more than 9 arguments.
std::optional<std::vector<Signature>> signatures_of(const Catalogue& catalogue);

}  // namespace zbddl

#endif  // ZBUDF_DDL_SIGNATURES_H
