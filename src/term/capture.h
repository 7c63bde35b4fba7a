// Capture of received text to a file. cap_putc runs for every received byte
// the emulation calls text; it writes to the file only at line ends and after
// every 80 collected characters. The file is a DOS text file: each newline is
// written as CR LF. Characters are written as UTF-8: a CP437 cell through
// the table the console shows it with, a character a UTF-8 host sent as the
// host's own bytes (cap_put_raw); none is dropped. With capture_time in
// korvex.conf each line begins with the time its first character came.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

void cap_putc(uint8_t b);
// One character as the host's own bytes (a UTF-8 sequence).
void cap_put_raw(std::string_view bytes);
bool cap_is_on();

// Opens (replacing) the capture file and turns capture on; false when it
// cannot be created, capture then stays off.
bool cap_open(const std::string& path);
// Writes what is collected, closes the file, turns capture off. Also run at
// exit, so the last characters of an unfinished line are kept.
void cap_close();

// Run when a write that failed ended capture (a full disk, a removed
// medium): the program's Capture Text check mark goes off with it.
using CapStopped = void (*)();
void cap_set_stopped_notice(CapStopped notice);

// What capture keeps: the open file and the characters collected for it.
struct Capture {
    Capture() = default;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture();  // writes what is collected and closes the file
    FILE* file = nullptr;
    char line[80 * 4];  // the collected characters' bytes
    uint8_t sizes[80];  // each character's byte count
    int count = 0;      // characters collected
    int bytes = 0;      // their bytes
    CapStopped stopped = nullptr;
    // capture_time: each line begins with its time (0 none, 1 the clock,
    // 2 since the capture began), taken at open.
    int stamp = 0;
    bool line_start = true;  // the next character begins a line
    uint64_t start_ms = 0;   // when the capture began (millis)
};
