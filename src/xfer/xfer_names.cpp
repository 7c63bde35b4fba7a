// Names that came over the line, made safe to create and to show; the
// lines of the " Done " box.
#include <cstdint>
#include <string>
#include <vector>

#include "xfer/xfer_env.h"

namespace {

// The length of the valid UTF-8 sequence at s[i] (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when none starts there.
size_t utf8_at(const std::string& s, size_t i, uint32_t* cp) {
    // The cast matters because char may be signed: a byte such as 0xe2 would otherwise be negative
    // and fail every range test below.
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    size_t len = 0;
    uint32_t c = 0, min = 0;
    // Lead bytes 0xc0 and 0xc1 are left out because they could only start overlong forms, and
    // those from 0xf5 up because they exceed U+10FFFF. min catches the overlong three- and
    // four-byte forms, which the lead byte alone doesn't reveal.
    if (b >= 0xc2 && b <= 0xdf) len = 2, c = b & 0x1fu, min = 0x80;
    else if (b >= 0xe0 && b <= 0xef) len = 3, c = b & 0x0fu, min = 0x800;
    else if (b >= 0xf0 && b <= 0xf4) len = 4, c = b & 0x07u, min = 0x10000;
    else return 0;
    // Tested before the loop, so a sequence cut off by the end of the string is refused without
    // reading past it.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3fu);
    }
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    *cp = c;
    return len;
}

// Covers DEL and the C1 controls as well, which arrive as two-byte sequences (0xc2 0x80 to 0xc2
// 0x9f).
bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

}  // namespace

std::string xfer_safe_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = utf8_at(text, i, &cp);
        if (n == 0 || is_control(cp)) {
            out.push_back('_');
            // After an invalid byte only that byte is skipped, so the next one gets its own chance
            // to start a character: e2 82 41 becomes "__A". A valid control character is skipped
            // whole and leaves a single "_".
            i += n == 0 ? 1 : n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string xfer_safe_name(const std::string& name) {
    std::string out = xfer_safe_text(name);
    // Replacing byte by byte can't split a character, since the text is valid UTF-8 by now and "/"
    // occurs there only as itself.
    for (char& c : out)
        if (c == '/') c = '_';
    // A leading "-" could be read as an option and a leading "." hides the file. ".." becomes
    // "_.", while an empty name stays empty, which the caller has to handle.
    if (!out.empty() && (out[0] == '-' || out[0] == '.')) out[0] = '_';
    return out;
}

std::vector<std::string> xfer_end_lines(bool ok, const XferEnd& end) {
    std::vector<std::string> lines;
    // A kept partial file outranks ok and end.failed, so the first line then reports an incomplete
    // file whatever result was passed in.
    if (!end.kept_name.empty())
        lines.push_back("Transfer failed: " + xfer_safe_text(end.kept_name) + " is incomplete, " +
                        std::to_string(end.kept_bytes) + " bytes");
    else
        lines.push_back(ok ? "Transfer complete" : end.failed ? "Transfer failed" : "Transfer cancelled");
    switch (end.reason) {
    case XferReason::None: break;
    case XferReason::DiskFull: lines.push_back("Disk full"); break;
    case XferReason::CannotWrite:
        lines.push_back("Cannot write in " + xfer_safe_text(end.dir.empty() ? "." : end.dir));
        break;
    case XferReason::NoAnswer:
        lines.push_back(end.receiving ? "No answer from the sender" : "No answer from the receiver");
        break;
    case XferReason::Message:
        // An empty message adds no line, so the number of lines varies and the box must be sized
        // from the vector.
        if (!end.text.empty()) lines.push_back(xfer_safe_text(end.text));
        break;
    case XferReason::Short:
        lines.push_back(std::to_string(end.announced) + " bytes were announced");
        break;
    case XferReason::Closed: lines.push_back("Connection closed"); break;
    }
    for (const std::string& note : end.notes) lines.push_back(xfer_safe_text(note));
    return lines;
}

namespace {

// Tenths of a unit, "3.5".
std::string tenths(long long n) { return std::to_string(n / 10) + "." + std::to_string(n % 10); }

std::string duration_text(uint64_t ms) {
    // Rounded to the nearest second, and used only from one minute up.
    const uint64_t s = (ms + 500) / 1000;
    // The limit is 59950 rather than 60000 because tenths are rounded: 59949 ms gives "59.9 s",
    // while 59950 would give "60.0 s" and goes on to read "1 min 0 s".
    if (ms < 59950) return tenths(static_cast<long long>((ms + 50) / 100)) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

// Bytes a second in B/s, KB/s or MB/s (1000 bytes a kilobyte).
std::string rate_text(long long bytes, uint64_t ms) {
    // Divides by ms, so the caller must rule out zero.
    const long double per_s = static_cast<long double>(bytes) * 1000.0L / static_cast<long double>(ms);
    // Each limit is where rounding would reach 1000 of the unit: 999.4 shows as "999 B/s", 999.5
    // as "1.0 KB/s", and 999950 as "1.0 MB/s".
    if (per_s < 999.5L) return std::to_string(static_cast<long long>(per_s + 0.5L)) + " B/s";
    const long long kb_tenths = static_cast<long long>(per_s / 100.0L + 0.5L);
    if (kb_tenths < 10000) return tenths(kb_tenths) + " KB/s";
    return tenths(static_cast<long long>(per_s / 100000.0L + 0.5L)) + " MB/s";
}

}  // namespace

std::string xfer_figures_text(long long bytes, uint64_t ms) {
    std::string text = std::to_string(bytes) + (bytes == 1 ? " byte in " : " bytes in ") + duration_text(ms);
    // No rate is given for an empty transfer or one that took no measurable time.
    if (bytes > 0 && ms > 0) text += ", " + rate_text(bytes, ms);
    return text;
}
