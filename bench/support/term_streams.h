// Three deterministic receive streams shared by the in-process and the
// end-to-end receive benchmarks: lines of text, ANSI art and the traffic of
// a full-screen editor on a VT102.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

enum class TermStream { plain = 0, ansi_art = 1, vt102_editor = 2 };
inline constexpr const char* kTermStreamNames[3] = {"plain", "ansi_art", "vt102_editor"};

// A small deterministic generator (xorshift) so every run sees the same bytes.
struct Rand {
    uint32_t s = 2463534242u;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Lines of ordinary text, 20 to 79 characters, CR LF.
inline std::string plain_text(size_t size) {
    Rand r;
    std::string s;
    while (s.size() < size) {
        int n = 20 + r.below(60);
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(' ' + r.below(95)));
        s += "\r\n";
    }
    return s;
}

// ANSI art: colour changes every few cells, cursor positioning, CP437 blocks.
inline std::string ansi_art(size_t size) {
    Rand r;
    const char blocks[] = "\xdb\xdc\xdf\xb0\xb1\xb2\xdd\xde";
    std::string s;
    while (s.size() < size) {
        s += "\x1b[" + std::to_string(1 + r.below(24)) + ";" + std::to_string(1 + r.below(60)) + "H";
        for (int run = 0; run < 6; ++run) {
            s += "\x1b[" + std::string(r.below(2) ? "1;" : "0;") + std::to_string(30 + r.below(8)) +
                 ";" + std::to_string(40 + r.below(8)) + "m";
            int n = 1 + r.below(6);
            for (int i = 0; i < n; ++i) s.push_back(blocks[r.below(8)]);
        }
        if (r.below(8) == 0) s += "\x1b[" + std::to_string(1 + r.below(9)) + "C";
    }
    return s;
}

// A full-screen editor on a VT102: status line in reverse, scrolling with a
// region, insert and delete lines, line redraws, insert-mode typing.
inline std::string vt102_editor(size_t size) {
    Rand r;
    std::string s = "\x1b[1;23r\x1b[H\x1b[2J";
    auto line = [&r] {
        std::string t;
        int n = 10 + r.below(60);
        for (int i = 0; i < n; ++i) t.push_back(static_cast<char>('a' + r.below(26)));
        return t;
    };
    while (s.size() < size) {
        switch (r.below(6)) {
            case 0:  // scroll down one line at the bottom
                s += "\x1b[23;1H\n" + line();
                break;
            case 1:  // scroll back at the top
                s += "\x1b[1;1H\x1bM" + line();
                break;
            case 2:  // open and delete lines
                s += "\x1b[" + std::to_string(1 + r.below(22)) + ";1H\x1b[" +
                     std::to_string(1 + r.below(3)) + (r.below(2) ? "L" : "M");
                break;
            case 3:  // redraw a line
                s += "\x1b[" + std::to_string(1 + r.below(23)) + ";1H\x1b[K" + line();
                break;
            case 4:  // type in insert mode, delete characters
                s += "\x1b[" + std::to_string(1 + r.below(23)) + ";" + std::to_string(1 + r.below(40)) +
                     "H\x1b[4h" + line().substr(0, 5) + "\x1b[4l\x1b[2P";
                break;
            default:  // the status line
                s += "\x1b" "7\x1b[24;1H\x1b[7m-- INSERT -- " + line().substr(0, 20) + "\x1b[m\x1b[K\x1b" "8";
                break;
        }
    }
    return s;
}

inline std::string term_stream(TermStream which, size_t size) {
    switch (which) {
        case TermStream::plain: return plain_text(size);
        case TermStream::ansi_art: return ansi_art(size);
        default: return vt102_editor(size);
    }
}

}  // namespace bench
