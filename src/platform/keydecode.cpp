/*
 * Turns the raw bytes of a terminal into key, mouse and paste events. decode_input looks at the
 * start of the input and hands it to the reader for UTF-8, CSI or SS3, or takes it as a plain or
 * Alt key. A reader answers Accepted with the length used, NeedMore when the bytes could still
 * grow into a sequence, or Rejected so that the caller tries another reading; complete says that
 * no more bytes are to be waited for and rules out NeedMore. InputDecoder::decode repeats this
 * over its buffer, keeps an unfinished tail for the next call, and gives the bytes between the
 * paste markers to paste_from instead.
 */
#include "platform/keydecode.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/keydecode_keys.h"

namespace platform {

using namespace keydecode;

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr unsigned kMaxParams = 4;
// The cap keeps the digit by digit sum from overflowing, however many digits arrive.
constexpr unsigned kMaxParamValue = 9999;

// Parameters of a CSI sequence: numbers separated by ';' (sub-parameters
// after ':' are skipped), a private marker ('<', '?', '=', '>'), and the
// final byte.
struct Csi {
    unsigned p[kMaxParams] = {};
    unsigned count = 0;  // parameters seen (an empty one counts)
    uint8_t marker = 0;
    // Stays 0 when an overlong sequence is dropped, which csi_meaning takes as a reason to ignore
    // it.
    uint8_t final = 0;
    bool intermediates = false;
    size_t length = 0;
    // An omitted parameter and an explicit 0 both give the default, so CSI ;5H still has 5 as its
    // second parameter.
    unsigned param(unsigned i, unsigned dflt) const { return i < count && p[i] != 0 ? p[i] : dflt; }
};

// Reads a CSI sequence starting at in[0] == ESC, in[1] == '['.
DecodeStatus read_csi(const uint8_t* in, size_t n, bool complete, Csi& c) {
    size_t i = 2;
    // The range is '<', '=', '>' and '?'. Such a byte counts as a marker only here, right after
    // the bracket; later on it falls through to the rejection below.
    if (i < n && in[i] >= 0x3C && in[i] <= 0x3F) c.marker = in[i++];
    bool in_sub = false;
    for (; i < n; ++i) {
        uint8_t b = in[i];
        if (b >= '0' && b <= '9') {
            if (c.count == 0) c.count = 1;
            if (!in_sub) {
                unsigned& v = c.p[c.count - 1];
                // For CSI 15;5~ the first slot goes 1, 15 and the second becomes 5, with count 2.
                v = std::min(v * 10 + (b - '0'), kMaxParamValue);
            }
        } else if (b == ';') {
            if (c.count == 0) c.count = 1;
            // The digits of a fifth parameter are appended to the fourth: 1;2;3;4;5 leaves 45 in
            // p[3].
            if (c.count < kMaxParams) ++c.count;  // further parameters fold into the last
            in_sub = false;
        } else if (b == ':') {
            // Digits are skipped until the next ';', so 97:65;5 reads as 97 and 5.
            in_sub = true;
        } else if (b == '$' && !c.marker && !c.intermediates) {
            // rxvt's Shift form of the editing keys ends in '$'.
            c.final = b;
            // '$' is also in the intermediate range, so it has to be tested before that range or
            // the key would lose its final byte.
            c.length = i + 1;
            return DecodeStatus::Accepted;
        } else if (b >= 0x20 && b <= 0x2F) {
            // A '$' after a private marker lands here, so a mode report such as CSI ?25;1$y is
            // read through to its 'y' and then ignored as a whole.
            c.intermediates = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            c.final = b;
            c.length = i + 1;
            return DecodeStatus::Accepted;
        } else {
            return DecodeStatus::Rejected;  // a control or a high byte cuts it off
        }
        if (i + 1 >= kMaxSequence) {
            // Far too long for any key or report: dropped (final stays 0).
            c.length = i + 1;
            // Accepting it, rather than rejecting, makes the caller skip these bytes instead of
            // reading them as typed keys.
            return DecodeStatus::Accepted;
        }
    }
    return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
}

// The wire value is one more than a bit mask: 2 gives 1 (Shift), 5 gives 4 (Ctrl), and 0 or 1
// means no modifier. The result is combined with the kMod bits, so both must keep the same layout.
unsigned mods_of(unsigned param) { return param > 1 ? (param - 1) & 0x0F : 0; }

// The key of CSI n ~ (VT220 numbering).
bool tilde_key(unsigned n, Named& k, unsigned& mods) {
    // mods is only added to, because some numbers stand for a key with Shift already in them.
    // False leaves k unset; the caller must not use it then.
    switch (n) {
        case 1: case 7: k = Home; return true;
        case 2: k = Ins; return true;
        case 3: k = Del; return true;
        case 4: case 8: k = End; return true;
        case 5: k = PgUp; return true;
        case 6: k = PgDn; return true;
        case 11: case 12: case 13: case 14: case 15:
            // The sums here and below need the F keys to be consecutive in Named: 13 gives F1 + 2,
            // which is F3. The numbering itself has gaps, at 16, 22, 27 and 30, hence the separate
            // groups.
            k = static_cast<Named>(F1 + (n - 11));
            return true;
        case 17: case 18: case 19: case 20: case 21:
            k = static_cast<Named>(F6 + (n - 17));
            return true;
        case 23: k = F11; return true;
        case 24: k = F12; return true;
        // F13..F20, which the Linux console and rxvt send for Shift-F3..F10.
        case 25: case 26: k = static_cast<Named>(F3 + (n - 25)); mods |= kModShift; return true;
        case 28: case 29: k = static_cast<Named>(F5 + (n - 28)); mods |= kModShift; return true;
        case 31: case 32: case 33: case 34:
            // 31 is F7 with Shift and 34 is F10 with Shift.
            k = static_cast<Named>(F7 + (n - 31));
            mods |= kModShift;
            return true;
        default: return false;
    }
}

// Shared by the CSI and SS3 forms, which use the same final letters for these keys. k is left
// unset when the letter is unknown.
bool letter_key(uint8_t f, Named& k) {
    switch (f) {
        case 'A': k = Up; return true;
        case 'B': k = Down; return true;
        case 'C': k = Right; return true;
        case 'D': k = Left; return true;
        case 'H': k = Home; return true;
        case 'F': k = End; return true;
        case 'E': case 'G': k = Center; return true;
        case 'P': k = F1; return true;
        case 'Q': k = F2; return true;
        case 'R': k = F3; return true;
        case 'S': k = F4; return true;
        default: return false;
    }
}

DecodedInput csi_meaning(const Csi& c, unsigned extra) {
    size_t len = c.length;
    // Private reports and cut-off sequences are no keys, but their full length is still consumed
    // so that nothing of them shows up as typing.
    if (c.marker || c.intermediates || c.final == 0) return ignored(len);
    Named k;
    switch (c.final) {
        case '~': case '^': case '$': case '@': {
            unsigned n = c.param(0, 0);
            // CSI 27;5;9~ is the code 9 (Tab) with mods 4 (Ctrl). With fewer than three parameters
            // 27 goes on to tilde_key, which has no such key.
            if (c.final == '~' && n == 27 && c.count >= 3)  // modifyOtherKeys: 27;mods;code~
                return char_key(c.param(2, 0), mods_of(c.param(1, 1)) | extra, len);
            unsigned mods = mods_of(c.param(1, 1)) | extra;
            // rxvt puts the modifier in the final byte instead of a parameter: CSI 5^ is PgUp with
            // Ctrl.
            if (c.final == '^') mods |= kModCtrl;
            if (c.final == '$') mods |= kModShift;
            if (c.final == '@') mods |= kModCtrl | kModShift;
            if (!tilde_key(n, k, mods)) return ignored(len);  // paste markers and the like
            return named_key(k, mods, len);
        }
        // The code comes first here and the modifiers second: CSI 13;2u is Enter with Shift.
        case 'u': return char_key(c.param(0, 0), mods_of(c.param(1, 1)) | extra, len);
        case 'Z': {  // Shift-Tab
            DecodedInput d = key_event({0, scan::Tab}, ((mods_of(c.param(1, 1)) | extra) & (kModAlt | kModMeta)) != 0, len);
            // key_event is told only about Alt, so Shift has to be set on the event afterwards.
            d.event.with_shift = true;
            return d;
        }
        case 'a': case 'b': case 'c': case 'd': {  // rxvt Shift-arrows
            // The order must follow the letters a to d, which match the A to D of letter_key.
            Named arrows[] = {Up, Down, Right, Left};
            return named_key(arrows[c.final - 'a'], kModShift | extra, len);
        }
        default: break;
    }
    if (!letter_key(c.final, k)) return ignored(len);
    // CSI 1;m X, and the older CSI m X some terminals send.
    unsigned m = c.count >= 2 ? c.param(1, 1) : c.param(0, 1);
    // CSI 1;5A and CSI 5A both give m = 5, which is Ctrl; a bare CSI A gives the default 1, no
    // modifier.
    return named_key(k, mods_of(m) | extra, len);
}

DecodedInput mouse_event(unsigned b, unsigned x, unsigned y, bool release, size_t len) {
    DecodedInput d;
    d.length = len;
    d.action = DecodedInput::Event;
    // Reports count cells from 1 and events from 0; a 0 in a report is held at 0 instead of
    // wrapping round.
    d.event.x = static_cast<int>(x > 0 ? x - 1 : 0);
    d.event.y = static_cast<int>(y > 0 ? y - 1 : 0);
    // Bits 4, 8 and 16, the modifier keys, are not looked at, so a click with Shift held counts as
    // a plain click.
    if (b & 64) return ignored(len);  // wheel
    unsigned button = b & 3;
    if (b & 32) {
        d.event.kind = InputEvent::MouseMove;
    } else if (button == 0) {
        d.event.kind = release ? InputEvent::MouseRelease : InputEvent::MousePress;
    } else if (button == 3) {
        d.event.kind = InputEvent::MouseRelease;  // X10 reports every release as button 3
    } else {
        // The middle and right buttons give no press or release, only the new position.
        d.event.kind = InputEvent::MouseMove;
    }
    return d;
}


}  // namespace

DecodeStatus decode_mouse(const uint8_t* in, size_t n, bool complete, DecodedInput& out) {
    if (n < 3) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
    if (in[0] != ESC || in[1] != '[') return DecodeStatus::Rejected;
    if (in[2] == 'M') {  // X10: ESC [ M b x y, each value + 32
        if (n < 6) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
        // A byte too small wraps round here, but the next line rejects it before the value is
        // used. The bytes 32, 43, 38 give b 0, x 11, y 6 and so a press at cell 10, 5.
        unsigned b = in[3] - 32u, x = in[4] - 32u, y = in[5] - 32u;
        // Coordinates start at 1, so their lowest byte is 33, while button 0 is sent as 32.
        if (in[3] < 32 || in[4] < 33 || in[5] < 33) return DecodeStatus::Rejected;
        out = mouse_event(b, x, y, false, 6);
        return DecodeStatus::Accepted;
    }
    if (in[2] != '<') return DecodeStatus::Rejected;
    Csi c;
    DecodeStatus st = read_csi(in, n, complete, c);
    if (st != DecodeStatus::Accepted) return st;
    // Some other complete sequence with this marker is skipped whole; rejecting it would let its
    // characters through as keys.
    if ((c.final != 'M' && c.final != 'm') || c.count != 3 || c.intermediates || c.marker != '<') {
        out = ignored(c.length);
        return DecodeStatus::Accepted;
    }
    // The raw values are used and not param(), since 0 is a real button number here.
    out = mouse_event(c.p[0], c.p[1], c.p[2], c.final == 'm', c.length);
    return DecodeStatus::Accepted;
}

DecodeStatus decode_csi(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                        unsigned extra_mods) {
    if (n < 2) return n == 1 && in[0] == ESC && !complete ? DecodeStatus::NeedMore : DecodeStatus::Rejected;
    if (in[0] != ESC || in[1] != '[') return DecodeStatus::Rejected;
    if (n >= 3 && (in[2] == '<' || in[2] == 'M')) {
        // A mouse report has no Alt form. The rejection makes decode_input deliver the first ESC
        // as a key by itself, and the report is then read from the second one.
        if (extra_mods) return DecodeStatus::Rejected;
        return decode_mouse(in, n, complete, out);
    }
    // This has to come before read_csi, which would take the second '[' as a final byte and leave
    // the letter behind as a typed character.
    if (n >= 3 && in[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        if (n < 4) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
        if (in[3] < 'A' || in[3] > 'E') return DecodeStatus::Rejected;
        out = named_key(static_cast<Named>(F1 + (in[3] - 'A')), extra_mods, 4);
        return DecodeStatus::Accepted;
    }
    if (n == 2) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
    Csi c;
    DecodeStatus st = read_csi(in, n, complete, c);
    if (st != DecodeStatus::Accepted) return st;
    out = csi_meaning(c, extra_mods);
    return DecodeStatus::Accepted;
}

DecodeStatus decode_ss3(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                        unsigned extra_mods) {
    if (n < 2) return n == 1 && in[0] == ESC && !complete ? DecodeStatus::NeedMore : DecodeStatus::Rejected;
    if (in[0] != ESC || in[1] != 'O') return DecodeStatus::Rejected;
    size_t i = 2;
    unsigned mods = extra_mods;
    // Old xterm modifier form: ESC O 5 P.
    if (i < n && in[i] >= '1' && in[i] <= '9') mods |= mods_of(static_cast<unsigned>(in[i++] - '0'));
    // With complete set, a bare ESC O is rejected here and becomes Alt with the letter O in
    // decode_input.
    if (i >= n) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
    uint8_t f = in[i];
    size_t len = i + 1;
    Named k;
    if (letter_key(f, k)) {
        out = named_key(k, mods, len);
        return DecodeStatus::Accepted;
    }
    if (f >= 'p' && f <= 'y') {
        // The letters p to y stand for 0 to 9, so 'r' is 2. No modifiers are passed on; for an ESC
        // prefix decode_input sets Alt on the event itself.
        out = key_event(keypad_digit(f - 'p'), false, len);
        return DecodeStatus::Accepted;
    }
    switch (f) {
        case 'm': out = key_event({'-', scan::KeypadMinus}, false, len); break;
        case 'l': out = key_event({',', scan::KeypadComma}, false, len); break;
        case 'n': out = key_event({'.', scan::Del}, false, len); break;
        case 'M': out = key_event({13, scan::KeypadEnter}, false, len); break;
        case 'k': out = key_event({'+', scan::KeypadPlus}, false, len); break;
        case 'j': out = key_event({'*', scan::KeypadStar}, false, len); break;
        case 'o': out = key_event({'/', scan::KeypadSlash}, false, len); break;
        case 'X': out = key_event({'=', 13}, false, len); break;
        case ' ': out = key_event({' ', 57}, false, len); break;
        case 'I': out = key_event({9, scan::Tab}, false, len); break;
        case 'a': case 'b': case 'c': case 'd': {  // rxvt Ctrl-arrows
            Named arrows[] = {Up, Down, Right, Left};
            out = named_key(arrows[f - 'a'], mods | kModCtrl, len);
            break;
        }
        default:
            // An unknown printable letter is swallowed with its sequence, but a control or high
            // byte may begin the next input and is not consumed.
            if (f < 0x20 || f > 0x7E) return DecodeStatus::Rejected;
            out = ignored(len);
    }
    return DecodeStatus::Accepted;
}

DecodeStatus decode_utf8(const uint8_t* in, size_t n, bool complete, DecodedInput& out) {
    uint8_t b = in[0];
    size_t need;
    char32_t u;
    // in[0] is read unchecked, so n must be at least 1. Lead bytes C0 and C1 could only start
    // overlong forms and F5 upwards lies beyond Unicode.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
        u = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        u = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        u = b & 0x07;
    } else {
        return DecodeStatus::Rejected;
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= n) return complete ? DecodeStatus::Rejected : DecodeStatus::NeedMore;
        if ((in[i] & 0xC0) != 0x80) return DecodeStatus::Rejected;
        // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        u = (u << 6) | (in[i] & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    if ((need == 3 && u < 0x800) || (need == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
        return DecodeStatus::Rejected;
    int c = unicode_to_cp437(u);
    // A character without a CP437 code is consumed in full; otherwise its bytes would be taken for
    // meta keys.
    out = c < 0 ? ignored(need) : key_event({static_cast<uint8_t>(c), 0}, false, need);
    return DecodeStatus::Accepted;
}

DecodeStatus decode_input(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                          const DecodeOptions& opt) {
    uint8_t b = in[0];
    if (b >= 0x80) {
        if (opt.utf8) {
            DecodeStatus st = decode_utf8(in, n, complete, out);
            // Bytes that are not valid UTF-8 fall through to the meta reading one at a time: 0xE1
            // becomes Alt with 0x61, 'a'.
            if (st != DecodeStatus::Rejected) return st;
        }
        out = alt_byte(b & 0x7F, 1);  // 8-bit meta
        return DecodeStatus::Accepted;
    }
    if (b != ESC) {
        out = plain_byte(b, 1);
        return DecodeStatus::Accepted;
    }
    if (n == 1) {
        // A lone ESC may be the Esc key or the start of a sequence; only the caller's word that
        // nothing follows settles it.
        if (!complete) return DecodeStatus::NeedMore;
        out = plain_byte(ESC, 1);
        return DecodeStatus::Accepted;
    }
    DecodeStatus st = DecodeStatus::Rejected;
    if (in[1] == '[') st = decode_csi(in, n, complete, out);
    else if (in[1] == 'O') st = decode_ss3(in, n, complete, out);
    if (st != DecodeStatus::Rejected) return st;
    if (in[1] == ESC) {
        // ESC ESC [ ... and ESC ESC O ...: a key with Alt as an ESC prefix.
        if (n == 2) {
            if (!complete) return DecodeStatus::NeedMore;
        } else if (in[2] == '[' || in[2] == 'O') {
            DecodedInput inner;
            st = in[2] == '[' ? decode_csi(in + 1, n - 1, complete, inner, kModAlt)
                              : decode_ss3(in + 1, n - 1, complete, inner, kModAlt);
            if (st == DecodeStatus::NeedMore) return st;
            if (st == DecodeStatus::Accepted) {
                out = inner;
                // The inner reader started at the second ESC, so the first one is added to the
                // length.
                out.length += 1;
                if (out.action == DecodedInput::Event && out.event.kind == InputEvent::KeyPress)
                    out.event.with_alt = true;
                return st;
            }
        }
        // Only one byte is taken, so the second ESC can still open a sequence of its own on the
        // next round.
        out = plain_byte(ESC, 1);  // two Escs in a row
        return DecodeStatus::Accepted;
    }
    if (in[1] >= 0x80) {
        // Alt with a UTF-8 character: the character, with Alt held.
        if (opt.utf8) {
            DecodedInput inner;
            st = decode_utf8(in + 1, n - 1, complete, inner);
            if (st == DecodeStatus::NeedMore) return st;
            if (st == DecodeStatus::Accepted) {
                out = inner;
                out.length += 1;
                // An ignored character carries no event, so Alt is set only where there is one.
                out.event.with_alt = out.action == DecodedInput::Event;
                return st;
            }
        }
        out = plain_byte(ESC, 1);
        return DecodeStatus::Accepted;
    }
    // A rejected ESC [ or ESC O ends here as well: two bytes are used as an Alt key and the rest
    // is decoded anew.
    out = alt_byte(in[1], 2);
    return DecodeStatus::Accepted;
}

namespace {
constexpr char kPasteStart[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";
// Both markers are six bytes long; the terminating zeros of the arrays are not counted.
constexpr size_t kMarker = 6;
}  // namespace

size_t InputDecoder::paste_from(size_t pos, std::vector<DecodedInput>& out) {
    const auto from = buf_.begin() + static_cast<std::ptrdiff_t>(pos);
    // Pasted bytes are only searched for the end marker and not decoded, so escape sequences
    // within the text do not become keys.
    const auto end = std::search(from, buf_.end(), kPasteEnd, kPasteEnd + kMarker);
    size_t upto = static_cast<size_t>(end - buf_.begin());
    if (end == buf_.end()) {
        // Keep what may be the start of the end marker.
        size_t keep = 0;
        for (size_t k = std::min(kMarker - 1, buf_.size() - pos); k > 0 && keep == 0; --k)
            if (std::equal(buf_.end() - static_cast<std::ptrdiff_t>(k), buf_.end(), kPasteEnd)) keep = k;
        // keep is the longest tail that begins the end marker, at most five bytes. If the buffer
        // ends in ESC [ 2 0, those four stay until more input shows whether they belong to the
        // text.
        upto = buf_.size() - keep;
    }
    paste_.append(buf_.begin() + static_cast<std::ptrdiff_t>(pos), buf_.begin() + static_cast<std::ptrdiff_t>(upto));
    const bool ended = end != buf_.end();
    // A long paste is delivered in several Paste entries once the limit is reached. The limit is
    // tested after the append, so one entry may exceed it.
    if (ended || paste_.size() >= kMaxPaste) {
        DecodedInput d;
        d.length = paste_.size() + (ended ? kMarker : 0);
        if (!paste_.empty()) {
            d.action = DecodedInput::Paste;
            d.text = std::move(paste_);
        }
        // A moved-from string has an unspecified value, so it is cleared before the next piece is
        // gathered.
        paste_.clear();
        if (d.action == DecodedInput::Paste || ended) out.push_back(std::move(d));
    }
    if (ended) {
        in_paste_ = false;
        return upto + kMarker;
    }
    return upto;
}

void InputDecoder::decode(std::vector<DecodedInput>& out, bool timed_out) {
    size_t pos = 0;
    while (pos < buf_.size()) {
        if (in_paste_) {
            const size_t next = paste_from(pos, out);
            // While the paste is still open the rest of the buffer can only be a possible start of
            // the end marker, so the loop stops and waits for more. A timeout does not end a
            // paste.
            if (next == pos || in_paste_) {
                pos = next;
                break;
            }
            pos = next;
            continue;
        }
        DecodedInput d;
        DecodeStatus st = decode_input(buf_.data() + pos, buf_.size() - pos, timed_out, d, opt_);
        if (st == DecodeStatus::NeedMore) {
            // A tail longer than a sequence may be is decoded again as complete, which forces a
            // decision and keeps the buffer from growing without end.
            if (buf_.size() - pos <= kMaxSequence) break;
            st = decode_input(buf_.data() + pos, buf_.size() - pos, true, d, opt_);
        }
        if (d.length == 0) d.length = 1;  // cannot happen; never loop for ever
        // Testing the length first also ensures that six bytes are there to compare. The marker
        // itself still goes out as an ignored entry, and the next round starts in the paste.
        if (d.length == kMarker && std::equal(kPasteStart, kPasteStart + kMarker, buf_.begin() + static_cast<std::ptrdiff_t>(pos)))
            in_paste_ = true;
        pos += d.length;
        out.push_back(d);
    }
    // What remains is an unfinished sequence or marker, now at the front, where later bytes can
    // complete it.
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace platform
