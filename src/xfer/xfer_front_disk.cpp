// The real file system as the engines' file store: unbuffered POSIX files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "xfer/xfer_env.h"
#include "xfer/context.h"
#include "xfer/program_env.h"

namespace {

class DiskFile : public XferFile {
public:
    explicit DiskFile(int fd) : fd_(fd) {}
    ~DiskFile() override { close(); }
    long read(uint8_t* buf, long max) override {
        for (;;) {
            ssize_t n = ::read(fd_, buf, static_cast<size_t>(max));
            if (n >= 0) return static_cast<long>(n);
            if (errno != EINTR) return -1;
        }
    }
    long write(const uint8_t* buf, long len) override {
        long done = 0;
        while (done < len) {
            ssize_t n = ::write(fd_, buf + done, static_cast<size_t>(len - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            done += n;
        }
        return len;
    }
    int close() override {
        if (fd_ < 0) return 0;
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0 ? 0 : -1;
    }

private:
    int fd_;
};

class DiskFiles : public XferFiles {
public:
    std::unique_ptr<XferFile> open_read(const std::string& path, long* size) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        *size = static_cast<long>(st.st_size);
        return std::make_unique<DiskFile>(fd);
    }
    std::unique_ptr<XferFile> create(const std::string& path) override {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<DiskFile>(fd);
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : -1; }
};

}  // namespace

std::unique_ptr<XferFiles> make_disk_files() { return std::make_unique<DiskFiles>(); }

XferFiles& xfer_disk_files() { return *xfer::context().disk_files; }
