// Terminal input bytes to BIOS key pairs and mouse events.
//
// decode_input is a pure function over a byte buffer: it looks at the
// sequence at the start of the buffer and says it is complete (Accepted, with
// its length and meaning), that its end has not arrived yet (NeedMore), or,
// for the per-family helpers, that it is not of that family (Rejected).
//
// What the terminal sends and what it becomes:
// - Alt is an ESC prefix or an 8-bit meta byte (one that is not part of a
//   UTF-8 character). Alt-letters are (0, letter scan) with with_alt set;
//   Alt-1..Alt-9 (0,120..128), Alt-0 (0,129), Alt-minus (0,130), Alt-equals
//   (0,131); Alt with [ ] ; ' ` \ , . / the enhanced keyboard's codes; Alt-Esc
//   (0,1), Alt-Backspace (0,14), Alt-Enter (0,28), Alt-Tab (0,165).
// - A lone ESC (nothing follows before the caller's wait ends) is Esc (27,1).
// - Cursor and editing keys, F1..F12, with Shift, Ctrl and Alt in the xterm
//   (CSI 1;m X, CSI n;m ~), VT220, rxvt (~ ^ $ @ suffixes) and Linux console
//   (CSI [ A..E) forms: the BIOS codes, e.g. Ctrl-Left 115, Alt-Up 152,
//   Shift-F1 84, Ctrl-F1 94, Alt-F1 104.
// - F12 alone is the lone-Alt gesture (an AltTap event): a terminal cannot
//   report Alt pressed and released by itself.
// - Alt-F12 toggles Scroll Lock (ToggleScrollLock): terminals have no Scroll
//   Lock key of their own.
// - The keypad in application mode (SS3 p..y, m, l, n, M, k, j, o): the
//   BIOS's Num Lock pairs with the key's own scan code, keypad 7 = ('7', 71),
//   '-' = ('-', 74), '+' = ('+', 78), '*' = ('*', 55), '.' = ('.', 83),
//   Enter = (13, 224), '/' = ('/', 224), and the DEC comma (',', 126); see
//   keypad_vt_scan in keys.h.
// - Ctrl-letters are (1..26, letter scan); Enter (13,28), Backspace (DEL or
//   BS from the terminal) (8,14), Tab (9,15), Shift-Tab (0,15), NUL (0,3).
// - UTF-8 characters become their CP437 code with scan 0; characters the PC
//   set lacks are ignored.
// - xterm mouse reports, SGR (CSI < b;x;y M/m) and the older X10 form: left
//   button press and release, motion, all in cells from 0. Wheel and other
//   buttons only move the pointer.
// - Focus reports are ignored, and so is any other well-formed CSI sequence
//   the table does not know. The bracketed-paste markers are ignored by
//   decode_input; InputDecoder takes what a stream holds between them as
//   one Paste (below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

enum class DecodeStatus : uint8_t { Accepted, NeedMore, Rejected };

struct DecodedInput {
    enum Action : uint8_t { Event, ToggleScrollLock, Ignore, Paste } action = Ignore;
    InputEvent event{};
    size_t length = 0;  // bytes the sequence took
    std::string text;   // Paste: the bytes pasted, as the terminal sent them
};

struct DecodeOptions {
    // High bytes that form UTF-8 characters are characters; others are meta.
    // Without it every high byte is meta.
    bool utf8 = true;
};

// Longest sequence waited for; a longer unfinished one is dropped.
inline constexpr size_t kMaxSequence = 64;

// Decodes the sequence at the start of in[0..n) (n > 0). With `complete`
// no more bytes will follow soon: a lone ESC is Esc, a cut-off sequence is
// taken as Alt plus its second byte, and NeedMore is not returned. Never
// Rejected for n > 0.
DecodeStatus decode_input(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                          const DecodeOptions& opt = {});

// The sequence families, for tests. Each expects the buffer to start with
// its introducer and returns Rejected when it does not.
DecodeStatus decode_csi(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                        unsigned extra_mods = 0);
DecodeStatus decode_ss3(const uint8_t* in, size_t n, bool complete, DecodedInput& out,
                        unsigned extra_mods = 0);
DecodeStatus decode_mouse(const uint8_t* in, size_t n, bool complete, DecodedInput& out);
DecodeStatus decode_utf8(const uint8_t* in, size_t n, bool complete, DecodedInput& out);

// Modifier bits as xterm counts them (its parameter is 1 + these).
inline constexpr unsigned kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

// A stream of terminal bytes: collects what arrives, hands out what is
// complete, keeps the start of an unfinished sequence for the next feed.
// Bracketed paste (the terminal sends ESC [ 200 ~, the text, ESC [ 201 ~):
// the text between the markers is one Paste, whatever it holds (escapes,
// control characters), handed out at the end marker, or in pieces of
// kMaxPaste bytes; an empty paste is ignored. The start marker is an
// Ignore entry; a Paste's length counts its text and the end marker (an
// empty paste's end marker is an Ignore entry), so every byte fed is in
// the length of one entry or still held().
class InputDecoder {
public:
    explicit InputDecoder(DecodeOptions opt = {}) : opt_(opt) {}
    void feed(const uint8_t* p, size_t n) { buf_.insert(buf_.end(), p, p + n); }
    // Appends every complete sequence to out. With `timed_out` the wait for
    // the rest of an unfinished sequence is over and it is decoded as it is.
    void decode(std::vector<DecodedInput>& out, bool timed_out);
    // Bytes of an unfinished sequence wait (not inside a paste, which waits
    // for its end as long as it takes).
    bool pending() const { return !buf_.empty() && !in_paste_; }
    bool in_paste() const { return in_paste_; }
    // Bytes fed and not yet in an entry's length: an unfinished sequence,
    // or the text of a paste whose end has not come.
    size_t held() const { return buf_.size() + paste_.size(); }

    static constexpr size_t kMaxPaste = 1 << 20;

private:
    // Inside a paste: takes text up to the end marker from buf_[pos..];
    // the new pos.
    size_t paste_from(size_t pos, std::vector<DecodedInput>& out);

    DecodeOptions opt_;
    std::vector<uint8_t> buf_;
    bool in_paste_ = false;
    std::string paste_;
};

}  // namespace platform
