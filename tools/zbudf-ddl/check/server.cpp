// The running servers, from /proc, and the user the server opens modules
// as, whose access to a path the kernel itself judges in a child process
// that takes that user's credentials.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "check/findings.h"

namespace zbddl {

namespace {

// The account Debian's Firebird packages run the server as.
constexpr const char service_account[] = "firebird";

// Seconds since the epoch at which process PID started; nullopt when /proc
// does not tell. Boot time has whole seconds only: the value may be up to
// one second early.
std::optional<double> process_start(const std::string& pid)
{
    std::ifstream stat_file("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) return std::nullopt;
    // The second field is the program's name in parentheses, which may itself hold blanks or ')'.
    // Only the last ')' surely ends it; skipping it and the blank after it lands on field 3.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    // i is the field's number as proc(5) counts them; field 22 is the start time in clock ticks
    // since boot.
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream proc_stat("/proc/stat");
    std::string line;
    long long boot = -1;
    while (std::getline(proc_stat, line))
        if (line.rfind("btime ", 0) == 0) boot = std::atoll(line.c_str() + 6);
    long tick = sysconf(_SC_CLK_TCK);
    // ticks still at 0 means field 22 was never reached. Otherwise boot 1700000000 with 12345
    // ticks at 100 per second gives 1700000123.45.
    if (boot < 0 || tick <= 0 || ticks == 0) return std::nullopt;
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(tick);
}

// The real user and group, and the supplementary groups, of process PID
// (the ones access(2) judges by). False when /proc does not tell.
bool process_credentials(const std::string& pid, Server& server)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    bool uid = false, gid = false;
    // The Uid: and Gid: lines list the real id first, then the effective and others, so reading a
    // single value takes the real one. Groups: may be empty, which is why it does not count
    // towards success.
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        unsigned long value = 0;
        if (key == "Uid:" && fields >> value) {
            server.uid = static_cast<uid_t>(value);
            uid = true;
        } else if (key == "Gid:" && fields >> value) {
            server.gid = static_cast<gid_t>(value);
            gid = true;
        } else if (key == "Groups:") {
            while (fields >> value) server.groups.push_back(static_cast<gid_t>(value));
        }
    }
    return uid && gid;
}

// The name is copied into the returned string at once, since getpwuid's record may be overwritten
// by the next lookup. An id without an account gives "uid 1234".
std::string user_name(uid_t uid)
{
    if (const passwd* pw = getpwuid(uid)) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

std::string group_name(gid_t gid)
{
    if (const group* gr = getgrgid(gid)) return gr->gr_name;
    return std::to_string(gid);
}

// For each (path, access mode), whether access(2) grants it to user.
std::optional<std::vector<bool>> permitted_as(const ServerUser& user,
                                              const std::vector<std::pair<std::string, int>>& checks)
{
    std::vector<bool> out(checks.size());
    // access(2) judges by the real ids, so when they already match the checks run right here,
    // without a child or root rights.
    if (user.uid == getuid() && user.gid == getgid()) {
        for (size_t i = 0; i < checks.size(); ++i)
            out[i] = access(checks[i].first.c_str(), checks[i].second) == 0;
        return out;
    }
    // Only root can take on another user's credentials. nullopt tells callers that nothing was
    // judged, which is not the same as a refusal.
    if (geteuid() != 0) return std::nullopt;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return std::nullopt;
    // Dropping root with setuid cannot be undone, so it happens in a child and this process keeps
    // its rights.
    pid_t child = fork();
    if (child < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(pipe_fds[0]);
        // The order matters: once setuid has given up root, setgroups and setgid would be refused.
        // As root, setuid changes the real id too, the one access(2) looks at.
        if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
            setuid(user.uid) != 0)
            _exit(1);
        // One character per check, in the order of checks, is the whole protocol; the parent
        // matches answers to paths by position.
        for (const auto& [path, mode] : checks) {
            const char answer = access(path.c_str(), mode) == 0 ? '1' : '0';
            if (write(pipe_fds[1], &answer, 1) != 1) _exit(1);
        }
        _exit(0);
    }
    // The parent must close its own write end, or read would never report the end of the data and
    // the loop below would hang.
    close(pipe_fds[1]);
    std::string answers;
    char buffer[256];
    // The pipe is drained before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        answers.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that failed part way leaves too few answers. They are all discarded then, so that no
    // unanswered path passes for a denied one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answers.size() != checks.size()) return std::nullopt;
    for (size_t i = 0; i < checks.size(); ++i) out[i] = answers[i] == '1';
    return out;
}

// Does process PID see the files this process sees: the same mount
// namespace and the same root directory? A server in a container, a chroot
// or a private namespace reads another firebird.conf under the same name.
bool same_view(const std::filesystem::path& proc)
{
    std::error_code ec;
    // When neither link can be read both paths are empty and compare equal; ec is what rejects
    // that case.
    if (std::filesystem::read_symlink(proc / "ns" / "mnt", ec) !=
        std::filesystem::read_symlink("/proc/self/ns/mnt", ec) || ec)
        return false;
    struct stat theirs {}, ours {};
    // stat follows the root links, and equal device and inode numbers mean the same directory.
    return ::stat((proc / "root").c_str(), &theirs) == 0 && ::stat("/proc/self/root", &ours) == 0 &&
           theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

}  // namespace

std::vector<Server> running_servers(const std::string& conf_file, const std::string& default_conf)
{
    std::vector<Server> servers;
    // Both sides are compared in canonical form, so a symbolic link or another spelling of the
    // same file still matches.
    const std::string wanted = canonical(conf_file);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::error_code link_ec;
        auto exe = std::filesystem::read_symlink(entry.path() / "exe", link_ec);
        // The exe link of another user's process is unreadable without privileges, so such a
        // server is passed over here.
        if (link_ec || exe.filename() != "firebird" || !same_view(entry.path())) continue;
        // The configuration root: FIREBIRD in its environment, else the packaged one.
        std::string conf = default_conf;
        std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
        std::string var;
        // Variables in environ end in NUL bytes, not newlines. FIREBIRD=/opt/fb gives
        // /opt/fb/firebird.conf; if environ cannot be read, default_conf stays.
        while (std::getline(environ_file, var, '\0'))
            if (var.rfind("FIREBIRD=", 0) == 0) conf = var.substr(9) + "/firebird.conf";
        if (canonical(conf) != wanted) continue;
        Server server;
        server.pid = pid;
        server.started = process_start(pid);
        // An unknown start time is tolerated, unknown credentials are not: the defaults of Server
        // would pass for root's ids.
        if (!process_credentials(pid, server)) continue;
        servers.push_back(std::move(server));
    }
    return servers;
}

// With several servers the first in the list decides whose access is judged.
ServerUser server_user(const std::vector<Server>& servers)
{
    ServerUser user;
    if (!servers.empty()) {
        const Server& s = servers.front();
        user.uid = s.uid;
        user.gid = s.gid;
        user.groups = s.groups;
        user.name = user_name(s.uid);
        user.source = "the running server, pid " + s.pid;
        return user;
    }
    if (const passwd* pw = getpwnam(service_account)) {
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
        user.name = pw->pw_name;
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // When the array is too small getgrouplist returns -1 and sets count to the number needed:
        // with 70 groups the first call fails, and the second fills an array of 70.
        if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<size_t>(count));
            getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<size_t>(std::max(count, 0)));
        user.groups = groups;
        user.source = "the service account; no running server found";
        return user;
    }
    user.uid = getuid();
    user.gid = getgid();
    // A size of 0 asks getgroups for the count alone; the second call fills the list and its
    // result sets the final length.
    int count = getgroups(0, nullptr);
    user.groups.resize(static_cast<size_t>(std::max(count, 0)));
    if (count > 0) user.groups.resize(static_cast<size_t>(std::max(getgroups(count, user.groups.data()), 0)));
    user.name = user_name(user.uid);
    user.source = "this check's own; no running server, no firebird account";
    return user;
}

// The answers keep the order of paths, so callers may index both alike.
std::optional<std::vector<bool>> readable_as(const ServerUser& user, const std::vector<std::string>& paths)
{
    std::vector<std::pair<std::string, int>> checks;
    for (const std::string& p : paths) checks.emplace_back(p, R_OK);
    return permitted_as(user, checks);
}

// For /usr/lib/zbUdf.so the checks are search on /, /usr and /usr/lib, then read on the file.
// Since a closed folder also blocks everything below it, the first refusal from the top is the
// cause to report.
std::string denied_as(const ServerUser& user, const std::string& path)
{
    // Every folder from the top down needs search, the file itself read.
    const std::filesystem::path full = std::filesystem::absolute(path);
    std::vector<std::pair<std::string, int>> checks;
    std::filesystem::path at;
    for (const auto& part : full) {
        at /= part;
        checks.emplace_back(at.string(), X_OK);
    }
    if (checks.empty()) return "";
    // The loop gave every part X_OK; the last one is the file itself, which only has to be
    // readable.
    checks.back().second = R_OK;
    auto granted = permitted_as(user, checks);
    // An empty result also stands for "not judged", so a caller needs a wording of its own for it,
    // as check_udf_access has.
    if (!granted) return "";
    for (size_t i = 0; i < checks.size(); ++i) {
        if ((*granted)[i]) continue;
        const std::string& denied = checks[i].first;
        struct stat st {};
        if (::stat(denied.c_str(), &st) != 0) return denied + " does not exist";
        char mode[8];
        // The mask keeps the permission bits with setuid, setgid and sticky, at most four octal
        // digits such as 0750.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return denied + " (mode " + mode + ", owner " + user_name(st.st_uid) + ":" + group_name(st.st_gid) +
               ") cannot be " + (checks[i].second == X_OK ? "searched" : "read") + " by user " + user.name;
    }
    return "";
}

}  // namespace zbddl
