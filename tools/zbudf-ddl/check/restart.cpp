// Whether the running servers read the current firebird.conf: each
// server's start time, from /proc, against the file's last change.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "check/findings.h"

namespace zbddl {

namespace {

// Seconds since the epoch at which process PID started; nullopt when /proc
// does not tell. Boot time has whole seconds only: the value may be up to
// one second early.
std::optional<double> process_start(const std::string& pid)
{
    std::ifstream stat_file("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) return std::nullopt;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream proc_stat("/proc/stat");
    std::string line;
    long long boot = -1;
    while (std::getline(proc_stat, line))
        if (line.rfind("btime ", 0) == 0) boot = std::atoll(line.c_str() + 6);
    long tick = sysconf(_SC_CLK_TCK);
    if (boot < 0 || tick <= 0 || ticks == 0) return std::nullopt;
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(tick);
}

}  // namespace

Finding check_restart(const std::string& conf_file, const std::string& default_conf)
{
    struct stat st {};
    if (::stat(conf_file.c_str(), &st) != 0) return {Verdict::skip, "restart: no file to compare", ""};
    const double changed = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    const std::string wanted = canonical(conf_file);
    std::vector<std::string> stale, current;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code link_ec;
        auto exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec);
        if (link_ec || exe.filename() != "firebird") continue;
        // The configuration root: FIREBIRD in its environment, else the packaged one.
        std::string conf = default_conf;
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        std::string var;
        while (std::getline(environ_file, var, '\0'))
            if (var.rfind("FIREBIRD=", 0) == 0) conf = var.substr(9) + "/firebird.conf";
        if (canonical(conf) != wanted) continue;
        auto started = process_start(pid);
        if (!started) continue;
        // Two seconds of slack for the whole-second boot time.
        (changed > *started + 2.0 ? stale : current).push_back(pid);
    }
    if (!stale.empty()) {
        std::string pids;
        for (const std::string& p : stale) pids += (pids.empty() ? "" : ", ") + p;
        return {Verdict::fail, "restart: the server (pid " + pids + ") started before " + conf_file +
                                   " last changed and still runs on the old settings",
                "restart it: systemctl restart " ZBUDF_FB_SERVICE ", or service " ZBUDF_FB_SERVICE
                " restart"};
    }
    if (!current.empty())
        return {Verdict::ok, "restart: the server (pid " + current.front() + ") started after " + conf_file +
                                 " last changed", ""};
    return {Verdict::skip, "restart: no running server found that reads " + conf_file +
                               " (or its process is not readable by this user)", ""};
}

}  // namespace zbddl
