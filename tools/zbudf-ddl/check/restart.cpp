// Whether the running servers read the current firebird.conf: each
// server's start time against the file's last change.
#include <sys/stat.h>

#include "check/findings.h"

namespace zbddl {

// Sorts the servers by start time into a stale and a current list of pids and answers from the
// lists. A server whose start time is unknown joins neither.
Finding check_restart(const std::string& conf_file, const std::vector<Server>& servers,
                      const std::string& service)
{
    struct stat st {};
    if (::stat(conf_file.c_str(), &st) != 0) return {Verdict::skip, "restart: no file to compare", ""};
    // The nanoseconds are kept as a fraction for the comparison below. A file changed at 1000.5
    // marks a server started at 998.0 as stale (1000.5 > 1000.0), while one started at 999.0 still
    // counts as current (1000.5 is not above 1001.0).
    const double changed = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    std::string stale, current;
    for (const Server& s : servers) {
        if (!s.started) continue;
        // Two seconds of slack for the whole-second boot time.
        std::string& list = changed > *s.started + 2.0 ? stale : current;
        list += (list.empty() ? "" : ", ") + s.pid;
    }
    // Stale is tested first, so one server on old settings fails the check even when others have
    // restarted.
    if (!stale.empty())
        return {Verdict::fail, "restart: the server (pid " + stale + ") started before " + conf_file +
                                   " last changed and still runs on the old settings",
                "restart it: systemctl restart " + service + ", or service " + service + " restart"};
    if (!current.empty())
        return {Verdict::ok, "restart: the server (pid " + current + ") started after " + conf_file + " last changed",
                ""};
    return {Verdict::todo,
            "restart: no running server reads " + conf_file + ", so whether it runs on these settings is unknown",
            "start the server (systemctl start " + service + ", or service " + service +
                " start), then check again; "
                "a server of another user is seen only by root"};
}

}  // namespace zbddl
