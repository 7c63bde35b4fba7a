#include "term/capture.h"

#include <cstdio>
#include <cstring>

#include <ctime>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "settings/conf.h"

#include "term/context.h"

namespace {

Capture& cap() { return term::context().capture; }

// A write that fails (a full disk, a removed medium) ends capture; what was
// written before stays in the file.
bool write_to(Capture& c, const char* p, size_t n) {
    if (!c.file || n == 0) return true;
    if (fwrite(p, 1, n, c.file) == n && fflush(c.file) == 0) return true;
    fclose(c.file);
    c.file = nullptr;
    c.count = c.bytes = 0;
    return false;
}

void write_bytes(const char* p, size_t n) {
    if (!write_to(cap(), p, n) && cap().stopped) cap().stopped();
}

void write_collected() {
    Capture& c = cap();
    int n = c.bytes;
    c.count = c.bytes = 0;
    write_bytes(c.line, static_cast<size_t>(n));
}

// One character of 1 to 4 bytes; a piece ends after 80 of them.
void collect(Capture& c, const char* p, size_t n) {
    if (n == 0 || n > 4) return;
    std::memcpy(c.line + c.bytes, p, n);
    c.bytes += static_cast<int>(n);
    c.sizes[c.count++] = static_cast<uint8_t>(n);
    if (c.count >= 80) write_collected();
}

// The time a line begins with: "2027-01-04 12:00:01.234 " (the date of the
// wall clock, the time of day of the monotonic clock placed in the day) or
// the time since the capture began, "0:00:01.234 ".
std::string stamp_text(const Capture& c) {
    char buf[96];
    if (c.stamp == 2) {
        const uint64_t ms = platform::millis() - c.start_ms;
        std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu.%03llu ", static_cast<unsigned long long>(ms / 3600000),
                      static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60),
                      static_cast<unsigned long long>(ms % 1000));
        return buf;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    const uint64_t ms = platform::millis_of_day();
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02llu:%02llu:%02llu.%03llu ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, static_cast<unsigned long long>(ms / 3600000), static_cast<unsigned long long>(ms / 60000 % 60),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return buf;
}

// A character is about to be kept: a line it begins gets its time first.
void begin_line_if_due(Capture& c) {
    if (!c.line_start) return;
    c.line_start = false;
    if (c.stamp == 0) return;
    write_collected();
    const std::string t = stamp_text(c);
    write_bytes(t.data(), t.size());
}

}  // namespace

bool cap_is_on() {
    return cap().file != nullptr;
}

bool cap_open(const std::string& path) {
    cap_close();
    Capture& c = cap();
    c.file = fopen(path.c_str(), "wb");
    if (!c.file) return false;
    c.count = c.bytes = 0;
    c.stamp = static_cast<int>(conf_capture_time());
    c.line_start = true;
    c.start_ms = platform::millis();
    return true;
}

void cap_close() {
    Capture& c = cap();
    if (!c.file) return;
    write_collected();
    // The write above may have failed and closed the file already, so the pointer is tested again
    // to avoid a second fclose.
    if (c.file) fclose(c.file);
    c.file = nullptr;
}

void cap_putc(uint8_t b) {
    Capture& c = cap();
    if (!c.file) return;
    if (b == 8) {
        if (c.count > 0) c.bytes -= c.sizes[--c.count];
        return;
    }
    if (b < 32 && b != 10 && b != 13) return;
    if (b == 10) {
        write_bytes("\r\n", 2);
        c.line_start = true;
    } else if (b == 13) {
        write_collected();
    } else if (b < 128) {
        begin_line_if_due(c);
        const char ch = static_cast<char>(b);
        collect(c, &ch, 1);
    } else {
        begin_line_if_due(c);
        char u[3];
        collect(c, u, static_cast<size_t>(platform::cp437_to_utf8(b, u)));
    }
}

void cap_put_raw(std::string_view bytes) {
    Capture& c = cap();
    if (!c.file) return;
    begin_line_if_due(c);
    collect(c, bytes.data(), bytes.size());
}

void cap_set_stopped_notice(CapStopped notice) { cap().stopped = notice; }

// The program's end (and a test's) keeps the last characters of an
// unfinished line.
Capture::~Capture() {
    if (!file) return;
    write_to(*this, line, static_cast<size_t>(this->bytes));
    if (file) fclose(file);
}
