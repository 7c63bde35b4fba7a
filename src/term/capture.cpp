#include "term/capture.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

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
        if (c.count > 0) c.bytes -= c.sizes[--c.count];
        return;
    }
    if (b < 32 && b != 10 && b != 13) return;
    if (b == 10) {
        write_bytes("\r\n", 2);
    } else if (b == 13) {
        write_collected();
    } else if (b < 128) {
        const char ch = static_cast<char>(b);
        collect(c, &ch, 1);
    } else {
        char u[3];
        collect(c, u, static_cast<size_t>(platform::cp437_to_utf8(b, u)));
    }
}

void cap_put_raw(std::string_view bytes) {
    Capture& c = cap();
    if (!c.file) return;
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
