#include "term/capture.h"

#include <cstdio>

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
    c.count = 0;
    return false;
}

void write_bytes(const char* p, size_t n) {
    if (!write_to(cap(), p, n) && cap().stopped) cap().stopped();
}

void write_collected() {
    Capture& c = cap();
    int n = c.count;
    c.count = 0;
    write_bytes(c.line, static_cast<size_t>(n));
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
    c.count = 0;
    return true;
}

void cap_close() {
    Capture& c = cap();
    if (!c.file) return;
    write_collected();
    if (c.file) fclose(c.file);
    c.file = nullptr;
}

void cap_putc(uint8_t b) {
    Capture& c = cap();
    if (!c.file) return;
    if (b == 8) {
        if (c.count > 0) --c.count;
        return;
    }
    if ((b < 32 && b != 10 && b != 13) || b >= 128) return;
    if (b == 10) {
        write_bytes("\r\n", 2);
    } else if (b != 13) {
        c.line[c.count++] = static_cast<char>(b);
    }
    if (c.count >= 80 || b == 13) write_collected();
}

void cap_set_stopped_notice(CapStopped notice) { cap().stopped = notice; }

// The program's end (and a test's) keeps the last characters of an
// unfinished line.
Capture::~Capture() {
    if (!file) return;
    write_to(*this, line, static_cast<size_t>(count));
    if (file) fclose(file);
}
