// Files of a Kermit transaction: the send list, the file read, the file
// written, and its date, all through the file store the engine is given.
#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "xfer/kermit_engine.h"

bool kermit_expand(XferFiles& files, const std::string& pattern, std::vector<std::string>& out) {
    out.clear();
    if (!platform::has_wildcards(pattern)) {
        out.push_back(pattern);
        return true;
    }
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? "" : dir;
    std::string pat = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> names;
    if (!files.list_dir(dir, &names)) return false;
    // The directory's own order is not stable from run to run; names are
    // taken in sorted order instead.
    std::sort(names.begin(), names.end());
    XferFileInfo info;
    for (const std::string& name : names) {
        if (!platform::wild_match(pat, name)) continue;
        if (!files.file_info(prefix + name, &info)) continue;  // regular files only
        if (out.size() >= kermit::kMaxSendNames) {
            out.clear();  // too many
            return false;
        }
        out.push_back(prefix + name);
    }
    return !out.empty();
}

bool kermit_stamp_date(XferFiles& files, const std::string& path, const std::string& date_text) {
    uint16_t dd = 0, dt = 0;
    if (!kermit::kermit_dos_stamp(date_text, &dd, &dt)) return false;
    return files.set_modified(path, kermit::kermit_dos_time(dd, dt));
}

namespace kermit {

bool open_next_file(Kermit& k) {
    close_input(k);
    while (k.next_name < k.names.size()) {
        const std::string& path = k.names[k.next_name++];
        long size = 0;
        std::unique_ptr<XferFile> f = k.files.open_read(path, &size);
        if (!f) {
            k.cur_name = kermit_remote_name(path);
            kermit_screen(k, ScreenEvent::Skipped);
            continue;
        }
        XferFileInfo info;
        k.file_mtime = k.files.file_info(path, &info) ? info.modified : XferTime{};
        k.fin = std::move(f);
        k.cur_path = path;
        k.cur_name = kermit_remote_name(path);
        k.file_size = size;
        k.src.use_file(k.fin.get());
        k.out.file_bytes += k.file_bytes;
        k.file_bytes = 0;
        k.data_end = false;
        k.cancel_file = false;
        return true;
    }
    return false;
}

bool input_has_high_bit(Kermit& k) {
    if (!k.fin) return false;
    uint8_t buf[8192];
    bool found = false;
    for (long n; !found && (n = k.fin->read(buf, static_cast<long>(sizeof buf))) > 0;)
        for (long i = 0; i < n && !found; ++i) found = (buf[i] & 0x80) != 0;
    k.fin->rewind();
    k.src.use_file(k.fin.get());
    return found;
}

void close_input(Kermit& k) {
    if (k.fin) k.fin->close();
    k.fin.reset();
    k.src.use_text("");
}

bool create_output(Kermit& k, const std::string& name) {
    close_output(k, false);
    // The name is a single component in the current directory. The store
    // replaces an existing entry without following it, so a link planted
    // under the name never leads out of the directory.
    k.fout = k.files.create(name);
    if (!k.fout) return false;
    k.out_name = name;
    k.olen = 0;
    k.write_failed = false;
    k.out.file_bytes += k.file_bytes;
    k.file_bytes = 0;
    k.rattrs = KermitAttrs{};
    return true;
}

namespace {

void flush_output(Kermit& k) {
    if (k.olen > 0 && !k.write_failed) {
        long n = static_cast<long>(k.olen);
        if (k.fout->write(k.obuf, n) != n) k.write_failed = true;
    }
    k.olen = 0;
}

}  // namespace

void write_output(Kermit& k, const uint8_t* data, size_t n) {
    if (!k.fout) return;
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
    size_t n = kermit_decode(k.params, field, len, k.decoded.data(), k.decoded.size());
    write_output(k, k.decoded.data(), n);
}

bool close_output(Kermit& k, bool discard) {
    if (!k.fout) return true;
    if (!discard) flush_output(k);
    bool ok = !k.write_failed;
    if (k.fout->close() != 0) ok = false;
    k.fout.reset();
    if (discard) k.files.remove(k.out_name);
    return ok;
}

}  // namespace kermit
