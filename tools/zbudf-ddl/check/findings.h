// The server check's findings, one line each with a verdict; a failed one
// says what to change, one left to do says what to do. Each source file of
// this folder makes one kind.
#ifndef ZBUDF_DDL_FINDINGS_H
#define ZBUDF_DDL_FINDINGS_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "findings/findings.h"

// What the server applies where firebird.conf has no UdfAccess line, and the
// name of its service, for the Firebird release the build is for: used where
// the server's own files do not tell its release (server_release).
#ifndef ZBUDF_FB_UDF_ACCESS
#define ZBUDF_FB_UDF_ACCESS "Restrict UDF"
#endif
#ifndef ZBUDF_FB_SERVICE
#define ZBUDF_FB_SERVICE "firebird3.0"
#endif

namespace zbddl {

// The canonical form of an existing path; the path itself, normalised,
// otherwise.
std::string canonical(const std::string& path);

// Whether path names nothing (it, or a folder on the way, does not exist);
// false for a path this process may not look into, which is not missing.
bool missing(const std::string& path);

// How to put a missing or broken installed file back, as it was installed:
// "apt-get install --reinstall zbudf" where the package lists path, the
// install from the build otherwise.
std::string install_fix(const std::string& path);

// path made absolute under root when it is relative, then canonical.
std::string absolute_under(const std::string& root, std::string_view path);

// A running Firebird server that reads conf_file: its pid, start time
// (seconds since the epoch) and credentials, from /proc.
struct Server {
    std::string pid;
    std::optional<double> started;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// The servers, seeing the files this process sees, whose firebird.conf is
// conf_file: FIREBIRD/firebird.conf when their environment names a root,
// default_conf otherwise. Another user's server is seen only by root.
std::vector<Server> running_servers(const std::string& conf_file, const std::string& default_conf);

// The user the server opens modules as: the running server's, else the
// service account the packages create (firebird), else this process's own.
struct ServerUser {
    std::string name;
    std::string source;  // "the running server, pid N", "the service account", ...
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

ServerUser server_user(const std::vector<Server>& servers);

// For each path, whether user may open it as the server does (access(2)
// with R_OK: search on every folder above it, read on the file), judged by
// the kernel in a child process with that user's credentials. nullopt when
// this process cannot take them (it is neither root nor that user).
std::optional<std::vector<bool>> readable_as(const ServerUser& user, const std::vector<std::string>& paths);

// Why user cannot open path: the first folder it may not search or the
// file it may not read, with its mode and owner; empty when it can, or when
// this process cannot take the user's credentials.
std::string denied_as(const ServerUser& user, const std::string& path);

// The release of the server whose firebird.conf is conf_file and whose root
// is root, from its files (release.cpp): major 0 when they do not tell;
// udf_dir, plugins_dir and service empty where they do not tell those.
struct ServerRelease {
    int major = 0;
    std::string source;  // the files it was read from
    std::string udf_dir;
    std::string plugins_dir;
    std::string service;
};

ServerRelease server_release(const std::string& conf_file, const std::string& root);

// What a server of that release applies where firebird.conf has no
// UdfAccess line.
std::string udf_access_default(int major);

// Does the server's UdfAccess (conf_file, relative paths under root; the
// exact value "Restrict UDF" meaning udf_dir; default_access where the file
// has no such line) let MODULE_NAME 'zbUdf' find the module, as user?
Finding check_udf_access(const std::string& conf_file, const std::string& root, const std::string& udf_dir,
                         const std::string& default_access, const std::string& module_path,
                         const ServerUser& user);

// Is the UDR module, where it is installed (or at udr_module when given),
// where the UDR engine of plugins_conf looks, and can user open it?
// required: its absence fails (a check of the external routines only).
Finding check_udr_module(const std::string& plugins_conf, const std::string& root,
                         const std::string& plugins_dir, const std::string& udr_module, bool required,
                         const ServerUser& user);

// Has every running server that reads conf_file started after its last
// change? A server reads firebird.conf only when it starts; none running
// is a step left to do. service: the name to restart it by.
Finding check_restart(const std::string& conf_file, const std::vector<Server>& servers,
                      const std::string& service);

}  // namespace zbddl

#endif  // ZBUDF_DDL_FINDINGS_H
