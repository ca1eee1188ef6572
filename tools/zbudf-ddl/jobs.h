// The jobs of zbudf-ddl, each a function of its own folder over the options
// main has read: the scripts (scripts/), the server check (check/) and the
// verification query (verify/). Which options a job accepts is main's
// table; a job finds in the request only options it accepts.
#ifndef ZBUDF_DDL_JOBS_H
#define ZBUDF_DDL_JOBS_H

#include <string>

namespace zbddl {

// The options besides the job's own word, as bits of Request::given.
enum Option : unsigned {
    option_drop = 1u << 0,
    option_udr = 1u << 1,
    option_alter = 1u << 2,
    option_module_name = 1u << 3,
    option_charset = 1u << 4,
    option_conf = 1u << 5,
    option_udr_module = 1u << 6,
    option_root = 1u << 7,
};

struct Request {
    std::string module_path;
    unsigned given = 0;  // the Options on the command line
    // The values of the options that take one; empty when not given.
    std::string module_name;
    std::string charset;  // a name Firebird 3 knows, in upper case
    std::string conf;
    std::string udr_module;
    std::string root;

    bool has(Option option) const { return (given & option) != 0; }
};

// The module names the scripts and the query take when no --module-name is
// given: MODULE_NAME 'zbUdf', EXTERNAL NAME 'zbUdr!...'.
inline constexpr const char legacy_module_name[] = "zbUdf";
inline constexpr const char udr_module_name[] = "zbUdr";

// Each returns the tool's exit status: 0 when done, 1 when the module cannot
// be read or (for the check) a finding fails, and for the check 3 when none
// fails but one is left to do.
int write_scripts(const Request& request);
int check_server(const Request& request);
int write_verify_query(const Request& request);

// The server check is each platform's own (check/ on Linux, windows/check/
// on Windows): the options it accepts, those of them that stand in for a
// MODULE_PATH, whether it takes one at all, and its lines of the usage text.
// Constant-initialised (constinit where it is defined), so main's tables
// may read it.
struct CheckOptions {
    unsigned accepts;
    unsigned no_module;
    bool takes_module;
    const char* usage;
};
extern const CheckOptions check_options;

}  // namespace zbddl

#endif  // ZBUDF_DDL_JOBS_H
