// korvex.conf on disk: reading whatever a user (or anyone else) left under
// its name without blocking or running out of memory, writing it through a
// temporary file, and the start-up notice.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "settings/conf.h"
#include "settings/context.h"
#include "settings/dirs.h"

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string too_large() {
    return "it is larger than " + std::to_string(kConfMaxBytes / 1024) + " KiB";
}

// Why a file of this kind and size is not read; "" when it is.
std::string refusal(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
    if (static_cast<uint64_t>(st.st_size) > kConfMaxBytes) return too_large();
    return "";
}

std::string failed(int err) { return std::strerror(err); }

// Writes bytes to path through path.tmp (made afresh, owner-only), then
// renames it over path; "" when done, else why not.
std::string write_file(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    // A stale one, or anything planted there, goes first (a link is
    // removed, not followed); the new one is made, never opened.
    unlink(tmp.c_str());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failed(errno);
    size_t put = 0;
    int err = 0;
    if (fchmod(fd, 0600) != 0) err = errno;  // whatever the umask left
    while (err == 0 && put < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        put += static_cast<size_t>(n);
    }
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err == 0) return "";
    unlink(tmp.c_str());
    return failed(err);
}

}  // namespace

std::string conf_path() { return path_join(dirs().help_dir, kConfName); }

std::string conf_read_file(const std::string& path, std::string* bytes) {
    bytes->clear();
    // Looked at before it is opened: a device or a FIFO is never opened.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : failed(errno);
    if (std::string why = refusal(st); !why.empty()) return why;
    // Opened without waiting (should it have become a FIFO meanwhile) and
    // looked at again: what is read is what was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? "" : failed(errno);
    std::string why = fstat(fd, &st) != 0 ? failed(errno) : refusal(st);
    // At most one byte past the limit: a file that grew is refused too.
    char buf[4096];
    while (why.empty()) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = failed(errno);
        } else if (n == 0) {
            break;
        } else if (bytes->size() + static_cast<size_t>(n) > kConfMaxBytes) {
            why = too_large();
        } else {
            bytes->append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (!why.empty()) bytes->clear();
    return why;
}

Conf& conf() { return settings::context().conf; }

void conf_load() {
    settings::Context& c = settings::context();
    std::string bytes;
    const std::string why = conf_read_file(conf_path(), &bytes);
    c.conf_unread = why.empty() ? "" : std::string(kConfName) + " was not read: " + why;
    c.conf.parse(bytes);
}

std::string conf_set(ConfKey k, int port, std::string_view value) {
    Conf& mine = conf();
    if (std::string why = mine.set(k, port, value); !why.empty()) return why;
    // The file as it is now (someone may have edited it since start) with
    // the one change.
    const std::string path = conf_path();
    std::string bytes;
    std::string why = conf_read_file(path, &bytes);
    if (why.empty()) {
        Conf now;
        now.parse(bytes);
        now.set(k, port, value);
        why = write_file(path, now.bytes());
    }
    return why.empty() ? "" : std::string(kConfName) + " was not written: " + why;
}

std::vector<std::string> conf_notice() {
    const settings::Context& c = settings::context();
    if (!c.conf_unread.empty()) return {c.conf_unread};
    const std::vector<ConfProblem>& problems = c.conf.problems();
    if (problems.empty()) return {};
    const size_t n = problems.size();
    std::vector<std::string> out;
    out.push_back(std::string(kConfName) + ": " + std::to_string(n) +
                  (n == 1 ? " line was" : " lines were") + " not used");
    for (size_t i = 0; i < n && i < static_cast<size_t>(kConfNoticeLines); ++i)
        out.push_back("line " + std::to_string(problems[i].line) + ": " + problems[i].text);
    if (n > static_cast<size_t>(kConfNoticeLines))
        out.push_back("and " + std::to_string(n - kConfNoticeLines) + " more");
    return out;
}
