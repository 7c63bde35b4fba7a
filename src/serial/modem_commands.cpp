/*
 * Implements the command side of a modem without doing any I/O: bytes, times and registers come
 * in, and texts, steps and requested actions go out. ModemLineEditor gathers typed bytes into a
 * command line without its AT prefix, modem_execute runs such a line, and modem_result_text words
 * a result. A dial command hands back its string unparsed, in the form modem_parse_dial splits
 * into target and pauses. ModemEscape separately watches a byte stream for three escape characters
 * set off by silence. ModemRegisters ties these together, since a command can change echo,
 * line-end and escape settings that the other parts read on their next call.
 */
#include "serial/modem_commands.h"

#include <cctype>
#include <cstdio>

namespace serial {
namespace {

constexpr const char* kIdent = "Korvex built-in modem";
constexpr const char* kVersion = "1.0";

// The cast to unsigned char is needed: std::toupper is undefined for negative values, which bytes
// above 127 have where char is signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* result_word(ModemResult r) {
    switch (r) {
        case ModemResult::Ok: return "OK";
        case ModemResult::Connect: return "CONNECT";
        case ModemResult::Ring: return "RING";
        case ModemResult::NoCarrier: return "NO CARRIER";
        case ModemResult::Error: return "ERROR";
        case ModemResult::NoDialtone: return "NO DIALTONE";
        case ModemResult::Busy: return "BUSY";
        case ModemResult::NoAnswer: return "NO ANSWER";
    }
    return "ERROR";
}

int result_number(ModemResult r) {
    switch (r) {
        case ModemResult::Ok: return 0;
        case ModemResult::Connect: return 1;
        case ModemResult::Ring: return 2;
        case ModemResult::NoCarrier: return 3;
        case ModemResult::Error: return 4;
        case ModemResult::NoDialtone: return 6;
        case ModemResult::Busy: return 7;
        case ModemResult::NoAnswer: return 8;
    }
    return 4;
}

// The numeric codes of CONNECT at each speed; speeds not listed give 1.
int connect_number(long speed) {
    static constexpr struct {
        long speed;
        int code;
    } kCodes[] = {{1200, 5},   {2400, 10},  {4800, 11},  {9600, 12},  {7200, 13},  {12000, 14},
                  {14400, 15}, {19200, 16}, {38400, 17}, {57600, 18}, {115200, 19}};
    for (const auto& c : kCodes)
        if (c.speed == speed) return c.code;
    return 1;
}

// The command line being read: position, and number reading that never
// overflows (values past 999 read as 999).
struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool end() const { return i >= s.size(); }
    // The end reads as '\0', which is no digit, so number() stops there without a test of its own.
    char peek() const { return end() ? '\0' : s[i]; }
    char next() { return end() ? '\0' : s[i++]; }
    // A number if digits follow, else dflt.
    int number(int dflt) {
        if (!is_digit(peek())) return dflt;
        int v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (next() - '0');
            // Capping at each digit keeps v small, and 999 is above every limit modem_execute
            // checks, so a huge number is refused there instead of wrapping into range.
            if (v > 999) v = 999;
        }
        return v;
    }
};

// Commands that a person or an init string may send and that have nothing
// to do here (speaker, protocol and flow-control choices): accepted with
// their usual ranges.
bool accepted_noop(char c, int n) {
    switch (c) {
        case 'B': return n <= 1;
        case 'L': return n <= 3;
        case 'M': return n <= 3;
        case 'N': return n <= 1;
        case 'W': return n <= 2;
        case 'Y': return n <= 1;
        case 'P':
        case 'T': return n == 0;
        default: return false;
    }
}

// The same for the letter after '&'. F, C and D do real work and are handled in modem_execute
// before this is asked.
bool accepted_amp_noop(char c, int n) {
    switch (c) {
        case 'K': return n <= 6;
        case 'Q': return n <= 6;
        case 'S': return n <= 1;
        case 'W': return n <= 1;
        case 'Y': return n <= 1;
        case 'V': return n == 0;
        case 'B': return n <= 2;
        case 'G': return n <= 2;
        case 'R': return n <= 1;
        default: return false;
    }
}

}  // namespace

// Both Z and &F end here, and the effect starts at once within the line: "E0&F" leaves echo on.
void ModemRegisters::factory() {
    s.fill(0);
    s[2] = '+';
    s[3] = '\r';
    s[4] = '\n';
    s[5] = 8;
    s[6] = 2;
    s[7] = 50;
    s[8] = 2;
    s[9] = 6;
    s[10] = 14;
    s[11] = 95;
    s[12] = 50;
    echo = true;
    verbose = true;
    quiet = false;
    x = 4;
    dcd_mode = 1;
    dtr_mode = 2;
}

std::string modem_result_text(const ModemRegisters& r, ModemResult res, long speed) {
    if (r.quiet) return {};
    // The x level decides which failures are told apart; the rest become NO CARRIER. Level 2
    // reports a missing dial tone but not busy, level 3 busy but not a missing dial tone, level 4
    // both. This comes before the choice of word or number, so both forms agree.
    if (r.x < 3 && res == ModemResult::Busy) res = ModemResult::NoCarrier;
    if ((r.x < 2 || r.x == 3) && res == ModemResult::NoDialtone) res = ModemResult::NoCarrier;
    bool with_speed = res == ModemResult::Connect && r.x >= 1 && speed > 0;
    std::string out;
    if (r.verbose) {
        out += static_cast<char>(r.s[3]);
        out += static_cast<char>(r.s[4]);
        out += result_word(res);
        if (with_speed) out += " " + std::to_string(speed);
        out += static_cast<char>(r.s[3]);
        out += static_cast<char>(r.s[4]);
    } else {
        // With x at 4, CONNECT at 9600 gives "12" here and "CONNECT 9600" in the verbose form;
        // with x at 0 it gives "1" and "CONNECT". The numeric form has only S3 after it and
        // nothing before.
        int n = with_speed ? connect_number(speed) : result_number(res);
        out += std::to_string(n);
        out += static_cast<char>(r.s[3]);
    }
    return out;
}

// Commands take effect as they are read, and the first bad one ends the line without undoing the
// earlier ones: "E0X9" returns ERROR with echo already off.
ModemLineOutcome modem_execute(ModemRegisters& r, std::string_view line) {
    ModemLineOutcome out;
    auto info = [&](const std::string& text) {
        if (r.verbose) {
            out.text += static_cast<char>(r.s[3]);
            out.text += static_cast<char>(r.s[4]);
        }
        out.text += text;
        out.text += static_cast<char>(r.s[3]);
        out.text += static_cast<char>(r.s[4]);
    };
    // Only the action and the result are replaced. Text already gathered and a hangup asked for by
    // an earlier H or Z stay in the outcome.
    auto fail = [&] {
        out.action = ModemAction::None;
        out.result = ModemResult::Error;
        return out;
    };
    Cursor c{line};
    int current_reg = 0;
    while (!c.end()) {
        char cmd = upper(c.next());
        // Spaces may stand between commands, but a number must follow its letter directly: "E 1"
        // is read as E0 and then fails on the "1".
        if (cmd == ' ') continue;
        switch (cmd) {
            // Cut from the original line, not the upper-cased letter, so a host name keeps its
            // case.
            case 'D': {
                // The rest of the line is the dial string.
                out.dial = std::string(line.substr(c.i));
                out.action = ModemAction::Dial;
                return out;
            }
            // A and O end the line as D does; whatever follows them is not read.
            case 'A':
                if (c.number(0) != 0) return fail();
                out.action = ModemAction::Answer;
                return out;
            case 'O':
                if (c.number(0) > 1) return fail();
                out.action = ModemAction::Online;
                return out;
            case 'E':
            case 'V':
            case 'Q': {
                // A missing number counts as 0, so a bare "E" turns echo off and a bare "Q" turns
                // results on.
                int n = c.number(0);
                if (n > 1) return fail();
                (cmd == 'E' ? r.echo : cmd == 'V' ? r.verbose : r.quiet) = n == 1;
                break;
            }
            case 'X': {
                int n = c.number(0);
                if (n > 7) return fail();
                // 5 to 7 are accepted but stored as 4, the highest level modem_result_text tells
                // apart.
                r.x = n > 4 ? 4 : n;
                break;
            }
            case 'H':
                if (c.number(0) > 1) return fail();
                out.hangup = true;
                break;
            case 'Z':
                if (c.number(0) > 1) return fail();
                // Unlike &F, which resets the same registers, Z also asks for a hangup.
                r.factory();
                out.hangup = true;
                break;
            case 'I': {
                int n = c.number(0);
                // The numbers up to 9 other than 0 and 3 are accepted and print nothing.
                if (n > 9) return fail();
                if (n == 0) info(kIdent);
                if (n == 3) info(std::string(kIdent) + " " + kVersion);
                break;
            }
            case 'S': {
                // Sn chooses a register; "=v" sets it, "?" shows it.
                int reg = c.number(0);
                // This check bounds the index that '=' and '?' use later. The choice lasts to the
                // end of the line, so "S7=30?" sets S7 and then shows 030; without any S command,
                // register 0 is meant.
                if (reg > 255) return fail();
                current_reg = reg;
                break;
            }
            case '=':
            case '?': {
                // The register chosen by the last Sn.
                if (cmd == '=') {
                    int v = c.number(0);
                    if (v > 255) return fail();
                    r.s[static_cast<size_t>(current_reg)] = static_cast<uint8_t>(v);
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "%03d", r.s[static_cast<size_t>(current_reg)]);
                    info(buf);
                }
                break;
            }
            case '&': {
                // A line that ends in '&' gives '\0' here, which no branch accepts, so it fails.
                char sub = upper(c.next());
                int n = c.number(0);
                if (sub == 'F') {
                    if (n != 0) return fail();
                    r.factory();
                } else if (sub == 'C') {
                    if (n > 1) return fail();
                    r.dcd_mode = n;
                } else if (sub == 'D') {
                    if (n > 3) return fail();
                    r.dtr_mode = n;
                } else if (!accepted_amp_noop(sub, n)) {
                    return fail();
                }
                break;
            }
            case '\\':
            case '%': {
                // \N, %C and their kin: error control and compression, which
                // a network connection has anyway.
                char sub = upper(c.next());
                if (sub < 'A' || sub > 'Z') return fail();
                // The number is read only to get past its digits, which would otherwise be taken
                // for the next command.
                c.number(0);
                break;
            }
            default:
                if (!accepted_noop(cmd, c.number(0))) return fail();
                break;
        }
    }
    return out;
}

// last_ is left alone, so the last finished line survives a clear.
void ModemLineEditor::clear() {
    state_ = State::Idle;
    buf_.clear();
    overflow_ = false;
}

ModemLineEditor::Step ModemLineEditor::feed(uint8_t b, const ModemRegisters& r, std::string* echo) {
    // Echo comes before the byte is judged, so ignored and erased bytes are echoed too. The echo
    // pointer must be valid whenever r.echo is on.
    if (r.echo) echo->push_back(static_cast<char>(b));
    char c = static_cast<char>(b);
    switch (state_) {
        case State::Idle:
            if (upper(c) == 'A') state_ = State::SawA;
            return Step::None;
        // Another A keeps this state, so "AAT" still starts a line. "A/" acts at once, without
        // waiting for a line end.
        case State::SawA:
            if (upper(c) == 'T') {
                state_ = State::InLine;
                buf_.clear();
                overflow_ = false;
            } else if (c == '/') {
                state_ = State::Idle;
                return Step::Repeat;
            } else if (upper(c) != 'A') {
                state_ = State::Idle;
            }
            return Step::None;
        case State::InLine:
            // Tested ahead of the control filter below, which would swallow a carriage return. The
            // erase byte comes before the filter for the same reason, as S5 is 8 by default.
            if (b == r.cr()) {
                state_ = State::Idle;
                // An overlong line is dropped whole and last_ keeps the line before it.
                if (overflow_) {
                    buf_.clear();
                    overflow_ = false;
                    return Step::TooLong;
                }
                last_ = buf_;
                buf_.clear();
                return Step::Line;
            }
            if (b == r.s[5]) {
                if (!buf_.empty()) buf_.pop_back();
                return Step::None;
            }
            if (b < 0x20 || b == 0x7f) return Step::None;  // other controls are ignored
            // The flag holds until the line ends, even if bytes are erased meanwhile, because the
            // bytes that found no room are lost and the rest must not run as a command.
            if (buf_.size() >= kModemLineMax) overflow_ = true;
            else buf_.push_back(c);
            return Step::None;
    }
    return Step::None;
}

// Time counts from now, so a full guard time must pass before the first escape character can
// count.
void ModemEscape::reset(uint64_t now) {
    count_ = 0;
    last_ = now;
}

// With a guard of 1000 ms and the last byte at 0, escape characters at 1500, 1600 and 1700 bring
// count_ to 1, 2 and 3, and due() turns true at 2700 if nothing else comes. Any other byte in
// between starts over.
void ModemEscape::feed(uint8_t b, uint64_t now, const ModemRegisters& r) {
    uint64_t guard = r.guard_ms();
    // A time before last_ counts as no gap; the unsigned difference would otherwise look like a
    // very long silence.
    uint64_t gap = now >= last_ ? now - last_ : 0;
    // An escape character above 127 switches detection off.
    if (r.escape_char() > 127 || b != r.escape_char()) {
        count_ = 0;
    } else if (count_ == 0 || count_ == 3) {
        // The first one needs the silence before it. A fourth one breaks the sequence, whatever
        // the gap.
        count_ = count_ == 0 && gap >= guard ? 1 : 0;
    } else if (gap < guard || guard == 0) {
        ++count_;
    } else {
        count_ = 1;  // a guard time passed: this one may start a sequence
    }
    // Set for every byte, so ordinary data also restarts the silence needed before a sequence.
    last_ = now;
}

// 0 means that no complete sequence is waiting for its closing silence.
uint64_t ModemEscape::deadline(const ModemRegisters& r) const {
    return count_ == 3 ? last_ + r.guard_ms() : 0;
}

bool ModemEscape::due(uint64_t now, const ModemRegisters& r) const {
    return count_ == 3 && now >= last_ + r.guard_ms();
}

ModemDialString modem_parse_dial(std::string_view s) {
    ModemDialString d;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (upper(s[i]) == 'T' || upper(s[i]) == 'P')) ++i;
    std::string_view rest = s.substr(i);
    // One character outside the dialling set makes the whole string a host name; a dot is enough,
    // so a dotted address is not a number. An empty string passes as a number with an empty
    // target.
    bool number = true;
    for (char ch : rest) {
        char u = upper(ch);
        if (!(is_digit(ch) || ch == '*' || ch == '#' || ch == ',' || ch == ';' || ch == '!' ||
              ch == '@' || ch == '-' || ch == '(' || ch == ')' || ch == ' ' || u == 'W' || u == 'T' ||
              u == 'P'))
            number = false;
    }
    if (number) {
        // "T9,555-1234" has lost its T by now and gives the target "95551234" with one pause.
        // Commas are counted wherever they stand, and the other dialling marks are dropped.
        for (char ch : rest) {
            if (is_digit(ch) || ch == '*' || ch == '#') d.target.push_back(ch);
            if (ch == ',') ++d.pauses;
            if (ch == '@') d.quiet_answer = true;
        }
        d.is_number = true;
        return d;
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == ';')) rest.remove_suffix(1);
    // Commas before a host name wait as they do before a number.
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) {
        if (rest.front() == ',') ++d.pauses;
        rest.remove_prefix(1);
    }
    // ",,host ;" arrives here as "host" with two pauses. Commas inside a name stay part of it.
    d.target = std::string(rest);
    return d;
}

}  // namespace serial
