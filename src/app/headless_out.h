// A headless run's standard output: every byte the line receives, as
// received (controls and sequences too, as cat shows them), with the host's
// character set converted to the locale's.
#pragma once

#include <cstdint>
#include <string>

#include "serial/com.h"
#include "settings/charset.h"

// The character sets standard output can be given: UTF-8, Latin-1, or the
// bytes as they are (the C locale, or a set this program does not know).
enum class OutCharset { Utf8, Latin1, Bytes };
// The locale's (LC_CTYPE from the environment).
OutCharset locale_out_charset();

// Converts one host byte stream into the output set, keeping a UTF-8
// character split across calls.
class OutConverter {
public:
    void convert(HostCharset host, OutCharset out, const uint8_t* p, int n, std::string* to);

private:
    char32_t cp_ = 0;
    int need_ = 0;
};

class HeadlessOut : public LineTap {
public:
    HeadlessOut(int fd, OutCharset cs) : fd_(fd), cs_(cs) {}
    ~HeadlessOut() override { flush(); }
    // Converted into the buffer, which is written once the ring has been
    // read empty (the run has caught up) or it holds kFlushAt.
    void received(const uint8_t* p, int n) override;
    void flush();
    // While held (a transfer runs), nothing is written: protocol bytes are
    // not text.
    void hold(bool on) { held_ = on; }
    // The reader of standard output has gone (a write met EPIPE).
    bool gone() const { return gone_; }

    static constexpr size_t kFlushAt = 64 * 1024;

private:
    int fd_;
    OutCharset cs_;
    OutConverter conv_;
    std::string buf_;
    bool held_ = false;
    bool gone_ = false;
};
