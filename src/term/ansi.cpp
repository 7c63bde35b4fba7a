#include "term/ansi.h"

#include "term/context.h"

namespace {

constexpr uint8_t kEsc = 27;

// SGR colour code 30..37 / 40..47 (minus the base) to the PC colour index.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

int AnsiInterp::next_byte() {
    for (;;) {
        if (sequence_left_ == 0) return -1;
        if (sequence_left_ > 0) --sequence_left_;
        int c = waiting_.next(io_);
        if (c < 0) c = io_.next_byte ? io_.next_byte() : -1;
        if (c < 0) return -1;
        c &= 0x7F;
        if (c != 0) return c;
    }
}

int AnsiInterp::put(uint8_t b) {
    count_ = 1;
    if (b == kEsc) {
        waiting_.begin(io_);
        sequence_left_ = kMaxSequenceBytes;
        const int r = escape();
        sequence_left_ = -1;
        waiting_.end(io_);
        return r;
    }
    if (b == 9) {
        const CursorPos p = screen_.cursor();
        int next = (p.col + 1 + 7) / 8 * 8;  // first multiple of 8 >= col + 1
        screen_.set_cursor(p.row, next <= 72 ? next : 79);
        return kTermNotText;
    }
    screen_.putc(b);
    return kTermText;
}

// After ESC: a lone ESC, or control sequences (an ESC inside one starts
// the next).
int AnsiInterp::escape() {
    // Each pass starts a fresh sequence with cleared parameters. It repeats only after NewEsc,
    // when the ESC that broke off the old sequence has already been read.
    for (;;) {
        for (int& p : params_) p = 0;
        count_ = 1;
        int c = next_byte();
        if (c < 0) return kTermTimedOut;
        if (c != '[') {
            // A lone ESC: the character after it is shown.
            screen_.putc(static_cast<uint8_t>(c));
            // The character is on the screen but is not reported as text, so it stays out of
            // capture.
            return kTermNotText;
        }
        SeqEnd end = control_sequence();
        if (end == SeqEnd::TimedOut) return kTermTimedOut;
        if (end == SeqEnd::Done) return kTermNotText;
    }
}

int AnsiInterp::text_run(const uint8_t* p, int n, bool high_bytes) {
    // The run ends before the first byte that does not qualify; the caller still has to deal with
    // that byte and those after it.
    int i = 0;
    while (i < n && p[i] >= 14 && p[i] != kEsc && (high_bytes || p[i] < 0x80)) ++i;
    if (i > 0) screen_.put_run(p, i);
    return i;
}

// After ESC "[": parameters, then a final character.
AnsiInterp::SeqEnd AnsiInterp::control_sequence() {
    int digits = 0;
    bool ignoring = false;  // over-long: read to the final, then drop
    for (int n = 0;; ++n) {
        int c = next_byte();
        if (c < 0) return SeqEnd::TimedOut;
        if (c == kEsc) return SeqEnd::NewEsc;
        if (ignoring) {
            // Bytes 0x20 to 0x3F still belong to the sequence; any other byte ends it without
            // effect. n counts from the start of the sequence, not from where ignoring began.
            if (c < 0x20 || c > 0x3F || n > kMaxIgnored) return SeqEnd::Done;
            continue;
        }
        if (is_digit(c)) {
            // A fourth digit drops the whole sequence, which also keeps each parameter at 999 or
            // below.
            if (digits == kSlotDigits) {
                ignoring = true;
                continue;
            }
            // For "31" the slot goes from 0 to 3 to 31. A parameter without digits keeps its 0.
            params_[count_ - 1] = params_[count_ - 1] * 10 + (c - '0');
            ++digits;
        } else if (c == ';' || c == ',') {
            // With all five slots in use, one more separator makes the sequence over-long.
            if (count_ == kSlots) {
                ignoring = true;
                continue;
            }
            ++count_;
            digits = 0;
        } else if (c >= 0x20 && c <= 0x3F) {
            // Private markers and intermediates ("?", "=", " "): a sequence
            // of a kind this interpreter does not have.
            ignoring = true;
        } else {
            act(static_cast<uint8_t>(c));
            return SeqEnd::Done;
        }
    }
}

void AnsiInterp::act(uint8_t final) {
    // Parameters the host left out are 0. The cursor moves pass that 0 on as it is, while H and f
    // turn it into 1.
    const int n = params_[0], m = params_[1];
    switch (final) {
        case 'A': screen_.cursor_up(n); break;
        case 'B': screen_.cursor_down(n); break;
        case 'C': screen_.cursor_right(n); break;
        case 'D': screen_.cursor_left(n); break;
        case 'H':
        case 'f': screen_.cursor_to(n ? n : 1, m ? m : 1, 0); break;
        case 'J':
            if (n == 0) screen_.erase_eos();
            else if (n == 1) screen_.erase_bos();
            else if (n == 2) {
                screen_.clear_area();
                screen_.set_cursor(screen_.area().first, 0);
            }
            break;
        case 'K':
            if (n == 0) screen_.erase_eol();
            else if (n == 1) screen_.erase_bol();
            else if (n == 2) screen_.erase_line();
            break;
        case 'm': sgr(); break;
        case 's': saved_ = screen_.cursor(); break;
        case 'u': screen_.set_cursor(saved_.row, saved_.col); break;
        default: break;
    }
}

void AnsiInterp::sgr() {
    for (int i = 0; i < count_; ++i) {
        const int v = params_[i];
        // 38 and 48 take the colour after them ("5;n" or "2;r;g;b"): read
        // whole and dropped, none of it an attribute of its own.
        if (v == 38 || v == 48) {
            const int form = i + 1 < count_ ? params_[i + 1] : 0;
            i += form == 5 ? 2 : form == 2 ? 4 : count_;
            continue;
        }
        switch (v) {
            case 0:
                bold_ = false;
                screen_.attr_normal();
                break;
            case 1:
                bold_ = true;
                screen_.bold_on();
                break;
            case 4: screen_.underline_on(); break;
            case 5: screen_.blink_on(); break;
            case 7: screen_.reverse(); break;
            default: sgr_colour(v); break;
        }
    }
}

void AnsiInterp::sgr_colour(int code) {
    const uint8_t a = screen_.attr();
    // The low four bits are the foreground and the next three the background. A code that matches
    // no branch below hands the same two colours back.
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    if (code == 8) {
        fg = bg;
    } else if (code >= 30 && code <= 37) {
        fg = kPcColour[code - 30] + (bold_ ? 8 : 0);
    } else if (code >= 40 && code <= 47) {
        bg = kPcColour[code - 40];
    } else if (code >= 90 && code <= 97) {  // bright foreground: PC colours 8..15
        fg = kPcColour[code - 90] + 8;
    } else if (code >= 100 && code <= 107) {
        // Bright background: the attribute byte has no bright background
        // (its top bit is blink), so the colour's normal shade is taken.
        bg = kPcColour[code - 100];
    }
    screen_.set_colors(fg, bg);
}

AnsiInterp& ansi_program() { return term::context().ansi; }

int ansi_put(uint8_t b) { return ansi_program().put(b); }
int ansi_next_byte() { return ansi_program().next_byte(); }
