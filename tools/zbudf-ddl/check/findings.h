// The server check's findings, one line each with a verdict; a failed one
// says what to change. Each source file of this folder makes one kind.
#ifndef ZBUDF_DDL_FINDINGS_H
#define ZBUDF_DDL_FINDINGS_H

#include <string>
#include <string_view>

// What the server applies where firebird.conf has no UdfAccess line, and the
// name of its service, for the Firebird release the build is for.
#ifndef ZBUDF_FB_UDF_ACCESS
#define ZBUDF_FB_UDF_ACCESS "Restrict UDF"
#endif
#ifndef ZBUDF_FB_SERVICE
#define ZBUDF_FB_SERVICE "firebird3.0"
#endif

namespace zbddl {

enum class Verdict { ok, fail, skip };

struct Finding {
    Verdict verdict;
    std::string what;
    std::string fix;
};

// The canonical form of an existing path; the path itself, normalised,
// otherwise.
std::string canonical(const std::string& path);

// path made absolute under root when it is relative, then canonical.
std::string absolute_under(const std::string& root, std::string_view path);

// Does the server's UdfAccess (conf_file, relative paths under root) let
// MODULE_NAME 'zbUdf' find the module?
Finding check_udf_access(const std::string& conf_file, const std::string& root,
                         const std::string& module_path);

// Is the UDR module, where it is installed (or at udr_module when given),
// where the UDR engine of plugins_conf looks?
Finding check_udr_module(const std::string& plugins_conf, const std::string& root,
                         const std::string& plugins_dir, std::string udr_module, bool given);

// Has every running server that reads conf_file started after its last
// change? A server reads firebird.conf only when it starts.
Finding check_restart(const std::string& conf_file, const std::string& default_conf);

}  // namespace zbddl

#endif  // ZBUDF_DDL_FINDINGS_H
