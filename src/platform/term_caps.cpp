/*
 * Looks up terminal capabilities by name through curses and gathers them in a TermCaps, with
 * padding removed and absent strings left empty. The colour strings are expanded here, one per
 * colour, while cup, csr and the others that take parameters stay unexpanded and go through the
 * param pointer when used. A separate query turns the ncv number into Pen flags.
 */
#include "platform/term_caps.h"

#include <curses.h>
#include <term.h>

namespace platform {
namespace {

std::string str_cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    // Null means the terminal lacks the capability, -1 that the name is no string capability; both
    // become empty.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return strip_padding(s);
}

bool flag_cap(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

std::string expand(const std::string& cap, int a, int b) {
    if (cap.empty()) return {};
    char* s = tiparm(cap.c_str(), a, b);
    // Copied at once, because the next tiparm call may reuse the buffer.
    return s ? std::string(s) : std::string();
}

}  // namespace

std::string strip_padding(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a closed group of digits, '.', '*' and '/' is dropped: "ab$<5>c" gives "abc", while
        // "$<x>" stays as text.
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t close = s.find('>', i + 2);
            if (close != std::string_view::npos &&
                s.substr(i + 2, close - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

TermCaps read_term_caps(int colors) {
    TermCaps c;
    c.sgr0 = str_cap("sgr0");
    c.bold = str_cap("bold");
    c.blink = str_cap("blink");
    c.rev = str_cap("rev");
    c.smul = str_cap("smul");
    const std::string setaf = str_cap("setaf"), setab = str_cap("setab");
    // With 8 colours, entries 8..15 stay empty; the second parameter is unused filler.
    for (int i = 0; i < colors && i < 16; ++i) c.setaf[static_cast<size_t>(i)] = expand(setaf, i, 0);
    for (int i = 0; i < colors && i < 8; ++i) c.setab[static_cast<size_t>(i)] = expand(setab, i, 0);
    c.cup = str_cap("cup");
    c.csr = str_cap("csr");
    c.indn = str_cap("indn");
    c.rin = str_cap("rin");
    c.ich = str_cap("ich");
    c.ind = str_cap("ind");
    c.ri = str_cap("ri");
    c.cr = str_cap("cr");
    c.cud1 = str_cap("cud1");
    c.home = str_cap("home");
    c.clear = str_cap("clear");
    c.ed = str_cap("ed");
    c.el = str_cap("el");
    c.civis = str_cap("civis");
    c.cnorm = str_cap("cnorm");
    c.smir = str_cap("smir");
    c.rmir = str_cap("rmir");
    c.ich1 = str_cap("ich1");
    c.bce = flag_cap("bce");
    c.am = flag_cap("am");
    c.xenl = flag_cap("xenl");
    c.msgr = flag_cap("msgr");
    c.param = expand;
    return c;
}

uint8_t pen_flags_without_color() {
    const int ncv = tigetnum(const_cast<char*>("ncv"));
    // Negative when the number is absent, which must not be read as a mask with its bits set.
    if (ncv <= 0) return 0;
    // Standout and dim have no Pen flag and are dropped: 35 (32 + 2 + 1) gives kBold and
    // kUnderline.
    uint8_t f = 0;
    // ncv's bits: standout 1, underline 2, reverse 4, blink 8, dim 16, bold 32.
    if (ncv & 2) f |= Pen::kUnderline;
    if (ncv & 4) f |= Pen::kReverse;
    if (ncv & 8) f |= Pen::kBlink;
    if (ncv & 32) f |= Pen::kBold;
    return f;
}

}  // namespace platform
