// The server's configuration files, read whole and bounded: opened without
// blocking (a FIFO opens at once), taken only when the opened file is a
// regular one, and refused past conf_file_limit bytes, so that no path the
// check is given can make it wait or grow without end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "findings/findings.h"

namespace zbddl {

std::optional<std::string> read_conf_file(const std::string& path, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a directory, not a regular file" : "is not a regular file";
    } else {
        std::string read_so_far;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0) {
                text = std::move(read_so_far);
                break;
            }
            if (read_so_far.size() + static_cast<size_t>(n) > conf_file_limit) {
                why = "is larger than " + std::to_string(conf_file_limit / 1024) + " KiB, more than any server reads";
                break;
            }
            read_so_far.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

}  // namespace zbddl
