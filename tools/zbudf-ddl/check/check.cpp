// The server check job: whether the module loads and its catalogue reads,
// then the findings on the server's configuration (UdfAccess, the UDR path,
// the restart), printed in that order; the exit status is 1 when any fails.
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

namespace zbddl {

namespace {

void report(const Finding& f)
{
    const char* mark = f.verdict == Verdict::ok ? "[ ok ]" : f.verdict == Verdict::fail ? "[FAIL]" : "[ -- ]";
    std::printf("%s %s\n", mark, f.what.c_str());
    if (!f.fix.empty()) std::printf("       fix: %s\n", f.fix.c_str());
}

// First line of `fb_config OPTION`, or the fallback when that does not answer
// with an absolute path (fb_config missing, or an option it lacks).
std::string fb_config_dir(const char* option, const char* fallback)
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

}  // namespace

int check_server(const Request& request)
{
    const std::string& module_path = request.module_path;
    std::string conf_file = request.conf;
    std::vector<Finding> findings;
    Catalogue catalogue = read_catalogue(module_path);
    const std::string shown = canonical(module_path);
    if (!catalogue.loaded) {
        findings.push_back({Verdict::fail, "module: " + catalogue.error,
                            "install the module there (cmake --install), built for this machine"});
        findings.push_back({Verdict::skip, "catalogue: not read", ""});
    } else {
        findings.push_back({Verdict::ok, "module: " + shown + " loads", ""});
        if (catalogue.error.empty())
            findings.push_back({Verdict::ok, "catalogue: " + std::to_string(catalogue.declarations.size()) +
                                                 " entries read", ""});
        else
            findings.push_back({Verdict::fail, "catalogue: " + catalogue.error,
                                "rebuild and reinstall the module"});
    }
    if (std::filesystem::path(module_path).stem() != "zbUdf")
        findings.push_back({Verdict::fail, "module: the file is not named zbUdf.so",
                            "MODULE_NAME 'zbUdf' loads zbUdf.so: rename it, or write the "
                            "declarations with --module-name"});

    std::string root;
    std::string conf_dir = fb_config_dir("--confdir", ZBUDF_FB_CONF_DIR);
    if (conf_dir.empty()) conf_dir = "/etc/firebird";
    const std::string default_conf = conf_dir + "/firebird.conf";
    if (conf_file.empty()) {
        conf_file = default_conf;
        root = conf_dir;
    } else {
        root = canonical(std::filesystem::absolute(conf_file).parent_path().string());
    }
    const std::string plugins_dir = fb_config_dir("--pluginsdir", ZBUDF_FB_PLUGINS_DIR);
    findings.push_back(check_udf_access(conf_file, root, module_path));
    const std::string plugins_conf = (std::filesystem::path(conf_file).parent_path() / "plugins.conf").string();
    findings.push_back(check_udr_module(plugins_conf, root, plugins_dir, request.udr_module,
                                        !request.udr_module.empty()));
    findings.push_back(check_restart(conf_file, default_conf));

    bool failed = false;
    for (const Finding& f : findings) {
        report(f);
        failed = failed || f.verdict == Verdict::fail;
    }
    std::printf("%s\n", failed ? "Some checks failed: change what they say, then restart the server."
                               : "All checks passed.");
    std::printf("The server reads firebird.conf only when it starts: after a change restart it\n"
                "(service " ZBUDF_FB_SERVICE " restart, or systemctl restart " ZBUDF_FB_SERVICE
                " under systemd).\n");
    return failed ? 1 : 0;
}

}  // namespace zbddl
