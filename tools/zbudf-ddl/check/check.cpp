// The server check job: whether the module loads and its catalogue reads,
// then the findings on the server's configuration (UdfAccess, the UDR path,
// the restart), printed in that order, access judged as the server's user.
// With --udr only the external routines are checked: the UDR module and the
// restart. The exit status is 1 when any finding fails, 3 when none fails
// but one is left to do, 0 when all pass.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/text.h"
#include "check/findings.h"
#include "jobs.h"

// The configuration and plugins directories of the server the build is for
// (cmake/FirebirdServer.cmake), for a machine where fb_config does not
// answer at run time.
#ifndef ZBUDF_FB_CONF_DIR
#define ZBUDF_FB_CONF_DIR ""
#endif
#ifndef ZBUDF_FB_PLUGINS_DIR
#define ZBUDF_FB_PLUGINS_DIR ""
#endif
#ifndef ZBUDF_UDR_INSTALL_DIR
#define ZBUDF_UDR_INSTALL_DIR ""
#endif

namespace zbddl {

namespace {

// First line of `fb_config OPTION`, or the fallback when that does not answer
// with an absolute path (fb_config missing, or an option it lacks).
std::string fb_config_dir(const char* option, const std::string& fallback)
{
    std::string command = std::string("fb_config ") + option + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p)) out = std::string(trim(line));
        pclose(p);
    }
    if (out.empty() || out[0] != '/' || out.find(' ') != std::string::npos) return fallback;
    return out;
}

// The module stays loaded: what its initialisers registered lives in it.
Finding load_udr_module(const std::string& path)
{
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return {Verdict::ok, "UDR module: " + canonical(path) + " loads", ""};
    const char* why = dlerror();
    return {Verdict::fail, "UDR module: cannot load " + path + ": " + (why ? why : "unknown reason"),
            "build it for this machine, or " + install_fix(path)};
}

}  // namespace

constinit const CheckOptions check_options = {
    option_conf | option_udr_module | option_udr, option_udr, true,
    "       zbudf-ddl --check MODULE_PATH [--conf FIREBIRD_CONF] [--udr-module PATH]\n"
    "       zbudf-ddl --check --udr [--conf FIREBIRD_CONF] [--udr-module PATH]\n"
    "  why a server may refuse the module (with --udr: the external routines\n"
    "  only): a line with a verdict per finding; exit status 3 when nothing\n"
    "  fails but something is left to do\n"};

int check_server(const Request& request)
{
    const bool udr_only = request.has(option_udr);
    std::vector<Finding> findings;

    std::string conf_dir = fb_config_dir("--confdir", ZBUDF_FB_CONF_DIR);
    if (conf_dir.empty()) conf_dir = "/etc/firebird";
    const std::string default_conf = conf_dir + "/firebird.conf";
    // The server's root is the folder of the firebird.conf it reads.
    std::string conf_file = request.conf.empty() ? default_conf : request.conf;
    const std::string root = request.conf.empty()
                                 ? conf_dir
                                 : canonical(std::filesystem::absolute(conf_file).parent_path().string());
    // The release of the server checked, from its files; where they do not
    // tell, the release and folders of the server this tool was built for.
    const ServerRelease release = server_release(conf_file, root);
    const std::string plugins_dir = !release.plugins_dir.empty()
                                        ? release.plugins_dir
                                        : fb_config_dir("--pluginsdir", ZBUDF_FB_PLUGINS_DIR);
    const std::string udf_dir =
        !release.udf_dir.empty() ? release.udf_dir : fb_config_dir("--udfdir", conf_dir + "/UDF");
    const std::string default_access = release.major ? udf_access_default(release.major) : ZBUDF_FB_UDF_ACCESS;
    const std::string service = !release.service.empty() ? release.service : ZBUDF_FB_SERVICE;
    const std::vector<Server> servers = running_servers(conf_file, default_conf);
    const ServerUser user = server_user(servers);

    if (!udr_only) {
        const std::string& module_path = request.module_path;
        const bool present = !missing(module_path);
        Catalogue catalogue = present ? read_catalogue(module_path) : Catalogue{};
        if (!catalogue.loaded) {
            if (present)
                findings.push_back({Verdict::fail, "module: " + catalogue.error,
                                    "build it for this machine, or " + install_fix(module_path)});
            else
                findings.push_back({Verdict::fail, "module: " + module_path + " does not exist",
                                    install_fix(module_path)});
            findings.push_back({Verdict::skip, "catalogue: not read", ""});
        } else {
            findings.push_back({Verdict::ok, "module: " + canonical(module_path) + " loads", ""});
            if (catalogue.error.empty())
                findings.push_back({Verdict::ok,
                                    "catalogue: " + std::to_string(catalogue.declarations.size()) + " entries read",
                                    ""});
            else
                findings.push_back({Verdict::fail, "catalogue: " + catalogue.error, "rebuild and reinstall the module"});
        }
        findings.push_back(check_udf_access(conf_file, root, udf_dir, default_access, module_path, user));
    }

    const bool udr_given = !request.udr_module.empty();
    std::string udr_module = request.udr_module;
    if (!udr_given)
        udr_module = std::string(ZBUDF_UDR_INSTALL_DIR[0] && release.plugins_dir.empty() ? ZBUDF_UDR_INSTALL_DIR
                                                                                        : plugins_dir + "/udr") +
                     "/libzbUdr.so";
    std::error_code ec;
    if (udr_only && std::filesystem::exists(udr_module, ec)) findings.push_back(load_udr_module(udr_module));
    const std::string plugins_conf = (std::filesystem::path(conf_file).parent_path() / "plugins.conf").string();
    findings.push_back(check_udr_module(plugins_conf, root, plugins_dir, udr_module, udr_only || udr_given, user));
    findings.push_back(check_restart(conf_file, servers, service));

    const int status = report_findings(findings);
    if (release.major)
        std::printf("Firebird %d, as %s tells.\n", release.major, release.source.c_str());
    std::printf("The server reads firebird.conf only when it starts: after a change restart it\n"
                "(service %s restart, or systemctl restart %s under systemd).\n",
                service.c_str(), service.c_str());
    return status;
}

}  // namespace zbddl
