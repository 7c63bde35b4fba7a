/*
 * Reads what a sender says of a file and decides where it may go on disk. The parser fills a
 * FileOffer field by field and leaves the defaults from the first field it cannot read; the
 * placement step then looks at the disk through XferFiles and answers with a fresh path, a resume
 * offset, a numbered name or a skip. The last function builds the same layout for sending.
 */
#include "xfer/zmodem_files.h"

#include <cstdio>
#include <cstring>

#include "settings/dirs.h"
#include "xfer/xmodem.h"

namespace zm {

namespace {

// Zmodem offsets are 32 bits: a size beyond that is absurd.
constexpr long long kMaxSize = 0xffffffffLL;

// Reads a number in base at *p (spaces skipped first); false when no digit
// is there or it runs past limit.
bool read_number(const char*& p, const char* end, int base, long long limit, long long* out) {
    while (p < end && *p == ' ') ++p;
    long long v = 0;
    const char* start = p;
    // The upper bound is exclusive: ':' comes right after '9', so base 10 takes 0 to 9 and base 8
    // takes 0 to 7.
    while (p < end && *p >= '0' && *p < (base == 8 ? '8' : ':')) {
        v = v * base + (*p - '0');
        // Tested after each digit, so v stays near limit and cannot overflow however many digits
        // come.
        if (v > limit) return false;
        ++p;
    }
    if (p == start) return false;
    *out = v;
    return true;
}

// Cuts a valid UTF-8 name to max bytes without splitting a character.
std::string cut_name(std::string name, size_t max) {
    if (name.size() <= max) return name;
    // name[n] is the first byte cut off; while it is a continuation byte the cut moves back to its
    // lead byte. With max 5, "abcd" and a two-byte character become "abcd".
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xc0) == 0x80) --n;
    name.resize(n);
    return name;
}

bool exists(XferFiles& files, const std::string& path, XferFileInfo* info) {
    return files.file_info(path, info);
}

}  // namespace

FileOffer parse_file_offer(const uint8_t* data, int len) {
    FileOffer o;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + len;
    const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(len)));
    o.name.assign(p, nul ? nul : end);
    o.stored = cut_name(xm::stored_name(o.name), kMaxName);
    if (!nul) return o;
    const char* q = nul + 1;
    const char* info_end = static_cast<const char*>(std::memchr(q, 0, static_cast<size_t>(end - q)));
    if (!info_end) info_end = end;
    long long v = 0;
    if (!read_number(q, info_end, 10, kMaxSize, &v)) return o;
    o.size = v;
    if (read_number(q, info_end, 8, 0x7fffffffffLL, &v)) o.mtime = v;
    else return o;
    if (read_number(q, info_end, 8, 07777777, &v)) o.mode = static_cast<unsigned>(v);
    return o;
}

Placement place_file(XferFiles& files, const std::string& dir, const FileOffer& offer,
                     bool resume_offered) {
    Placement pl;
    pl.stored = offer.stored;
    pl.path = path_join(dir, offer.stored);
    XferFileInfo info;
    if (!exists(files, pl.path, &info)) return pl;
    if (resume_offered && offer.size >= 0 && info.size < offer.size) {
        pl.offset = info.size;
        pl.note = offer.stored + " resumed at " + std::to_string(info.size) + " bytes";
        return pl;
    }
    // An existing file that is longer, or an offer of unknown size, falls through to the numbered
    // names.
    if (resume_offered && offer.size >= 0 && info.size == offer.size) {
        pl.skip = true;
        pl.note = offer.stored + " was here whole: skipped";
        return pl;
    }
    for (int n = 1; n <= kMaxNumbered; ++n) {
        const std::string suffix = "." + std::to_string(n);
        // The stem is shortened to make room for the suffix: a 255-byte name with ".1" is cut to
        // 253 bytes first.
        const std::string name = cut_name(offer.stored, kMaxName - suffix.size()) + suffix;
        const std::string path = path_join(dir, name);
        XferFileInfo other;
        if (exists(files, path, &other)) continue;
        pl.stored = name;
        pl.path = path;
        pl.note = offer.stored + " exists: saved as " + name;
        return pl;
    }
    pl.skip = true;
    pl.note = offer.stored + " exists: skipped";
    return pl;
}

std::string file_offer_data(const std::string& name, long long size, long long mtime,
                            unsigned mode, int files_left, long long bytes_left) {
    std::string out = name;
    // Added by push_back because appending a literal would stop at its NUL.
    out.push_back('\0');
    char info[96];
    std::snprintf(info, sizeof info, "%lld %llo %o 0 %d %lld", size,
                  static_cast<unsigned long long>(mtime > 0 ? mtime : 0), mode & 0177777u,
                  files_left, bytes_left);
    out += info;
    out.push_back('\0');
    return out;
}

}  // namespace zm
