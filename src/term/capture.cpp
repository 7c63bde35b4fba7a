#include "term/capture.h"

#include <cstdio>
#include <cstdlib>

#include "ui/fsel.h"

namespace {

struct Capture {
    FILE* file = nullptr;
    char line[80];
    int count = 0;
    CapChooseFile choose = fsel_choose_capture_file;
    CapMark mark = nullptr;
};

Capture& cap() {
    static Capture c;
    return c;
}

void set_mark(bool on) {
    if (cap().mark) cap().mark(on);
}

// A write that fails (a full disk, a removed medium) ends capture; what was
// written before stays in the file.
void write_bytes(const char* p, size_t n) {
    Capture& c = cap();
    if (!c.file || n == 0) return;
    if (fwrite(p, 1, n, c.file) != n || fflush(c.file) != 0) {
        fclose(c.file);
        c.file = nullptr;
        c.count = 0;
        set_mark(false);
    }
}

void write_collected() {
    Capture& c = cap();
    int n = c.count;
    c.count = 0;
    write_bytes(c.line, static_cast<size_t>(n));
}

void close_at_exit() {
    cap_close();
}

}  // namespace

bool cap_is_on() {
    return cap().file != nullptr;
}

bool cap_open(const std::string& path) {
    static bool registered = false;
    cap_close();
    Capture& c = cap();
    c.file = fopen(path.c_str(), "wb");
    if (!c.file) return false;
    c.count = 0;
    if (!registered) {
        std::atexit(close_at_exit);
        registered = true;
    }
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

void cap_set_hooks(CapChooseFile choose, CapMark mark) {
    cap().choose = choose ? choose : fsel_choose_capture_file;
    cap().mark = mark;
}

void cap_toggle() {
    if (cap_is_on()) {
        cap_close();
        set_mark(false);
        return;
    }
    std::string path;
    if (!cap().choose || !cap().choose(&path)) return;
    if (cap_open(path)) set_mark(true);
}
