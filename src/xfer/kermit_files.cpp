// Files of a Kermit transaction: the send list, the file read, the file
// written, and its date.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "xfer/kermit_engine.h"

namespace {

bool regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool kermit_expand(const std::string& pattern, std::vector<std::string>& out) {
    out.clear();
    if (!platform::has_wildcards(pattern)) {
        out.push_back(pattern);
        return true;
    }
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? "" : dir;
    std::string pat = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool too_many = false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!platform::wild_match(pat, name)) continue;
        if (!regular_file(prefix + name)) continue;
        if (out.size() >= kermit::kMaxSendNames) {
            too_many = true;
            break;
        }
        out.push_back(prefix + name);
    }
    closedir(d);
    // The directory's own order is not stable from run to run; names go in
    // sorted order instead.
    std::sort(out.begin(), out.end());
    if (too_many) out.clear();
    return !out.empty();
}

bool kermit_stamp_date(const std::string& path, const std::string& date_text) {
    uint16_t dd = 0, dt = 0;
    if (!kermit::kermit_dos_stamp(date_text, &dd, &dt)) return false;
    struct tm tm {};
    tm.tm_mday = dd & 31;
    tm.tm_mon = ((dd >> 5) & 15) - 1;
    tm.tm_year = (dd >> 9) + 80;
    tm.tm_sec = (dt & 31) * 2;
    tm.tm_min = (dt >> 5) & 63;
    tm.tm_hour = dt >> 11;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = t;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = futimens(fd, ts) == 0;
    close(fd);
    return ok;
}

namespace kermit {

bool open_next_file(Kermit& k) {
    close_input(k);
    while (k.next_name < k.names.size()) {
        const std::string& path = k.names[k.next_name++];
        std::FILE* f = regular_file(path) ? std::fopen(path.c_str(), "rb") : nullptr;
        if (!f) {
            k.cur_name = kermit_remote_name(path);
            kermit_screen(k, ScreenEvent::Skipped);
            continue;
        }
        k.fin = f;
        k.cur_path = path;
        k.cur_name = kermit_remote_name(path);
        struct stat st {};
        fstat(fileno(f), &st);
        k.file_size = st.st_size;
        k.src.use_file(f);
        k.file_bytes = 0;
        k.data_end = false;
        k.cancel_file = false;
        k.file_mtime = st.st_mtime;
        return true;
    }
    return false;
}

bool input_has_high_bit(Kermit& k) {
    if (!k.fin) return false;
    uint8_t buf[8192];
    bool found = false;
    for (size_t n; !found && (n = std::fread(buf, 1, sizeof buf, k.fin)) > 0;)
        for (size_t i = 0; i < n && !found; ++i) found = (buf[i] & 0x80) != 0;
    std::rewind(k.fin);
    k.src.use_file(k.fin);
    return found;
}

void close_input(Kermit& k) {
    if (k.fin) std::fclose(k.fin);
    k.fin = nullptr;
    k.src.use_text("");
}

bool create_output(Kermit& k, const std::string& name) {
    close_output(k, false);
    // The name is a single component in the current directory. An existing
    // file is replaced by unlinking it first, so a link planted under the
    // name is never followed out of the directory.
    unlink(name.c_str());
    k.fout = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (k.fout < 0) return false;
    k.out_name = name;
    k.olen = 0;
    k.write_failed = false;
    k.file_bytes = 0;
    k.rattrs = KermitAttrs{};
    return true;
}

namespace {

void flush_output(Kermit& k) {
    size_t off = 0;
    while (off < k.olen && !k.write_failed) {
        ssize_t n = write(k.fout, k.obuf + off, k.olen - off);
        if (n <= 0) {
            k.write_failed = true;
            break;
        }
        off += static_cast<size_t>(n);
    }
    k.olen = 0;
}

}  // namespace

void write_output(Kermit& k, const uint8_t* data, size_t n) {
    if (k.fout < 0) return;
    k.file_bytes += static_cast<long long>(n);
    while (n > 0) {
        size_t room = sizeof k.obuf - k.olen;
        size_t take = std::min(room, n);
        std::memcpy(k.obuf + k.olen, data, take);
        k.olen += take;
        data += take;
        n -= take;
        if (k.olen == sizeof k.obuf) flush_output(k);
    }
}

void write_decoded(Kermit& k, const uint8_t* field, int len) {
    uint8_t buf[kMaxDecoded];
    size_t n = kermit_decode(k.params, field, len, buf, sizeof buf);
    write_output(k, buf, n);
}

bool close_output(Kermit& k, bool discard) {
    if (k.fout < 0) return true;
    if (!discard) flush_output(k);
    bool ok = !k.write_failed;
    if (close(k.fout) != 0) ok = false;
    k.fout = -1;
    if (discard) unlink(k.out_name.c_str());
    return ok;
}

}  // namespace kermit
