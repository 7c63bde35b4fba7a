#include "xfer/bplus_dir_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

bool BplusDirFiles::open_read(const std::string& name, long* size) {
    close();
    if (!bplus_plain_name(name)) return false;
    auto path = platform::find_nocase(dir_, name);
    if (!path) return false;
    // A regular file only: a FIFO or device would hang or leak.
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return false;
    }
    if (size) *size = static_cast<long>(st.st_size);
    return true;
}

int BplusDirFiles::read(uint8_t* buf, int max) {
    if (!file_ || max <= 0) return file_ ? 0 : -1;
    size_t n = fread(buf, 1, static_cast<size_t>(max), file_);
    if (n < static_cast<size_t>(max) && ferror(file_)) return -1;
    return static_cast<int>(n);
}

bool BplusDirFiles::create(const std::string& name) {
    close();
    if (!bplus_plain_name(name)) return false;
    std::string path = dir_.empty() ? name : (dir_.back() == '/' ? dir_ + name : dir_ + "/" + name);
    file_ = fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

int BplusDirFiles::write(const uint8_t* buf, int len) {
    if (!file_ || len < 0) return -1;
    size_t n = fwrite(buf, 1, static_cast<size_t>(len), file_);
    // Push each packet out so a full disk shows at once, not at close.
    if (fflush(file_) != 0) return -1;
    return static_cast<int>(n);
}

void BplusDirFiles::close() {
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
}
