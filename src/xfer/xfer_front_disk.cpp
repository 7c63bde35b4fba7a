// The real file system as the engines' file store: unbuffered POSIX files.
// The only place in the transfer module that calls the file system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files.h"
#include "xfer/xfer_env.h"
#include "xfer/context.h"
#include "xfer/program_env.h"

namespace {

// Owns one open descriptor. An explicit close() tells the caller whether closing worked; the
// destructor closes what is still open, where no result can be returned.
class DiskFile : public XferFile {
public:
    explicit DiskFile(int fd) : fd_(fd) {}
    ~DiskFile() override { close(); }
    long read(uint8_t* buf, long max) override {
        for (;;) {
            ssize_t n = ::read(fd_, buf, static_cast<size_t>(max));
            if (n >= 0) return static_cast<long>(n);
            // A signal that interrupts the read before any byte came is no error, so the read is
            // tried again.
            if (errno != EINTR) return -1;
        }
    }
    long write(const uint8_t* buf, long len) override {
        long done = 0;
        // The system may take only part of the data: if 200 of 300 bytes go, the next pass writes
        // 100 from buf + 200. After a -1, earlier parts may already be in the file.
        while (done < len) {
            ssize_t n = ::write(fd_, buf + done, static_cast<size_t>(len - done));
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 counts as a failure too, since trying again could loop without end.
            if (n <= 0) return -1;
            done += n;
        }
        return len;
    }
    int close() override {
        if (fd_ < 0) return 0;
        int r = ::close(fd_);
        // Cleared even when the close failed, so the destructor cannot close a number the system
        // has since given to another file.
        fd_ = -1;
        return r == 0 ? 0 : -1;
    }
    int rewind() override { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0 ? 0 : -1; }
    int seek(long long pos) override {
        return fd_ >= 0 && pos >= 0 && ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) == pos ? 0 : -1;
    }

private:
    int fd_;
};

// struct tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
XferTime local_time(time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

class DiskFiles : public XferFiles {
public:
    std::unique_ptr<XferFile> open_read(const std::string& path, long* size) override {
        // Opened without waiting: a FIFO would otherwise block here until
        // a writer came, and is then refused as not a regular file.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return nullptr;
        struct stat st {};
        // Checks the opened descriptor rather than the path, so the answer is about the very file
        // that will be read.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        // Non-blocking mode was needed only for the open; the other flags are kept.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        *size = static_cast<long>(st.st_size);
        return std::make_unique<DiskFile>(fd);
    }
    // Whatever has the name is removed as an entry, never opened; the new
    // file is then created exclusively, so a link planted (or raced in) under
    // the name is never followed: open fails rather than write through it.
    std::unique_ptr<XferFile> create(const std::string& path) override {
        struct stat st {};
        // lstat looks at a link itself, so a dangling link is found and removed as well.
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode) || ::unlink(path.c_str()) != 0) return nullptr;
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<DiskFile>(fd);
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -1; }
    std::unique_ptr<XferFile> open_append(const std::string& path) override {
        // Without O_CREAT a missing file gives null, and O_APPEND puts each write at the end of
        // the file.
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<DiskFile>(fd);
    }
    bool list_dir(const std::string& dir, std::vector<std::string>* names) override {
        // Emptied first, so the caller never sees old names, even when the directory cannot be
        // opened.
        names->clear();
        DIR* d = opendir(dir.empty() ? "." : dir.c_str());
        if (!d) return false;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names->push_back(std::move(name));
        }
        closedir(d);
        return true;
    }
    bool file_info(const std::string& path, XferFileInfo* info) override {
        struct stat st {};
        // stat follows links, so a link to a regular file reports its target.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        info->size = static_cast<long long>(st.st_size);
        info->modified = local_time(st.st_mtime);
        info->modified_seconds = static_cast<long long>(st.st_mtime);
        info->mode = static_cast<unsigned>(st.st_mode);
        return true;
    }
    bool set_modified(const std::string& path, const XferTime& t) override {
        struct tm tm {};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        // Lets mktime work out whether daylight saving time applied on that date.
        tm.tm_isdst = -1;
        // Carries fields that are out of range: month 15 of 2020 is tm_mon 14, which becomes March
        // 2021.
        time_t when = mktime(&tm);
        if (when == static_cast<time_t>(-1)) return false;
        struct timespec ts[2];
        // The access time is set to the same moment as the modification time.
        ts[0].tv_sec = ts[1].tv_sec = when;
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a FIFO never waits
        if (fd < 0) return false;
        bool ok = futimens(fd, ts) == 0;
        ::close(fd);
        return ok;
    }
    uint64_t free_bytes(const std::string& dir) override { return platform::free_bytes(dir); }
};

}  // namespace

std::unique_ptr<XferFiles> make_disk_files() { return std::make_unique<DiskFiles>(); }

// The context's disk_files must be set before the first call, as it is dereferenced here.
XferFiles& xfer_disk_files() { return *xfer::context().disk_files; }
