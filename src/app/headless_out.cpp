/*
 * Converts what the line receives from the host's character set to the locale's and writes it to a
 * descriptor. As a tap, HeadlessOut gets the bytes in received(), gathers the converted text in
 * buf_ and empties it in flush(). The converter keeps an unfinished UTF-8 sequence between calls,
 * so a character split over two reads still comes out whole. After a failed write gone_ stays set,
 * further input is ignored, and the headless loop ends the run.
 */
#include "app/headless_out.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/cp437.h"
#include "term/host_charset.h"

// The environment's locale is in force only while the character set is looked up, and the
// comparisons come before the switch back because setlocale may overwrite the returned string. A
// set not named here means the bytes pass unconverted.
OutCharset locale_out_charset() {
    std::setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    OutCharset cs = OutCharset::Bytes;
    if (set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0)) cs = OutCharset::Utf8;
    if (set && std::strcmp(set, "ISO-8859-1") == 0) cs = OutCharset::Latin1;
    std::setlocale(LC_CTYPE, "C");
    return cs;
}

namespace {

// U+00E9 takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void put_utf8(char32_t u, std::string* to) {
    if (u < 0x80) {
        to->push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        to->push_back(static_cast<char>(0xC0 | (u >> 6)));
        to->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        to->push_back(static_cast<char>(0xE0 | (u >> 12)));
        to->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        to->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        to->push_back(static_cast<char>(0xF0 | (u >> 18)));
        to->push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        to->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        to->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// Latin-1 holds nothing above 0xFF, so such characters become "?".
void put_char(OutCharset out, char32_t u, std::string* to) {
    if (out == OutCharset::Utf8) put_utf8(u, to);
    else to->push_back(u <= 0xFF ? static_cast<char>(u) : '?');
}

}  // namespace

void OutConverter::convert(HostCharset host, OutCharset out, const uint8_t* p, int n, std::string* to) {
    const bool same = out == OutCharset::Bytes || (host == HostCharset::Utf8 && out == OutCharset::Utf8) ||
                      (host == HostCharset::Latin1 && out == OutCharset::Latin1);
    // Runs below 0x80 are the same in every set.
    int i = 0;
    while (i < n) {
        // When no conversion is needed, the whole input is one run. While a UTF-8 sequence is open
        // no run is taken, so even an ASCII byte reaches the decoder and ends the broken sequence.
        int run = i;
        if (need_ == 0)
            while (run < n && (same || p[run] < 0x80)) ++run;
        to->append(reinterpret_cast<const char*>(p + i), static_cast<size_t>(run - i));
        i = run;
        if (i >= n) break;
        const uint8_t b = p[i++];
        switch (host) {
            case HostCharset::Utf8:
                // Into Latin-1: decoded; a malformed byte is shown as "?".
                if (need_ > 0 && (b & 0xC0) == 0x80) {
                    // Each continuation byte adds six bits: C3 leaves cp_ at 3 with one byte to
                    // come, then A9 gives 3 << 6 | 0x29 = 0xE9.
                    cp_ = (cp_ << 6) | (b & 0x3F);
                    if (--need_ == 0) put_char(out, cp_, to);
                    break;
                }
                // The sequence was cut short. Only the lost character becomes "?", and the current
                // byte is then looked at afresh: C3 41 gives "?A".
                if (need_ > 0) {
                    to->push_back('?');
                    need_ = 0;
                }
                if (b < 0x80) to->push_back(static_cast<char>(b));
                else if ((b & 0xE0) == 0xC0) cp_ = b & 0x1F, need_ = 1;
                else if ((b & 0xF0) == 0xE0) cp_ = b & 0x0F, need_ = 2;
                else if ((b & 0xF8) == 0xF0) cp_ = b & 0x07, need_ = 3;
                else to->push_back('?');
                break;
            case HostCharset::Latin1:
                put_char(out, b, to);
                break;
            // Any other host set is read as code page 437.
            default:
                put_char(out, platform::cp437_to_unicode(b), to);
        }
    }
}

// Bytes that come while output is held are dropped, not kept for later.
void HeadlessOut::received(const uint8_t* p, int n) {
    if (held_ || gone_) return;
    conv_.convert(host_charset_live(), cs_, p, n, &buf_);
    // Text is gathered while com_rx_count() shows more to come, up to kFlushAt, which saves many
    // small writes.
    if (buf_.size() >= kFlushAt || com_rx_count() == 0) flush();
}

// write may take only part of the buffer, so the loop goes on from where it stopped. On failure
// the unwritten rest is discarded with the buffer.
void HeadlessOut::flush() {
    size_t at = 0;
    while (at < buf_.size() && !gone_) {
        const ssize_t w = write(fd_, buf_.data() + at, buf_.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            gone_ = true;
            break;
        }
        at += static_cast<size_t>(w);
    }
    buf_.clear();
}
