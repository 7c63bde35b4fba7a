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
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    size_t len = 0;
    uint32_t c = 0, min = 0;
    if (b >= 0xc2 && b <= 0xdf) len = 2, c = b & 0x1fu, min = 0x80;
    else if (b >= 0xe0 && b <= 0xef) len = 3, c = b & 0x0fu, min = 0x800;
    else if (b >= 0xf0 && b <= 0xf4) len = 4, c = b & 0x07u, min = 0x10000;
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3fu);
    }
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    *cp = c;
    return len;
}

bool is_control(uint32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

}  // namespace

std::string xfer_safe_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t n = utf8_at(text, i, &cp);
        if (n == 0 || is_control(cp)) {
            out.push_back('_');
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
    for (char& c : out)
        if (c == '/') c = '_';
    if (!out.empty() && (out[0] == '-' || out[0] == '.')) out[0] = '_';
    return out;
}

std::vector<std::string> xfer_end_lines(bool ok, const XferEnd& end) {
    std::vector<std::string> lines;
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
        if (!end.text.empty()) lines.push_back(xfer_safe_text(end.text));
        break;
    case XferReason::Short:
        lines.push_back(std::to_string(end.announced) + " bytes were announced");
        break;
    case XferReason::Closed: lines.push_back("Connection closed"); break;
    }
    return lines;
}
