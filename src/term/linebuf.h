// The line buffer: a ring of the last 200 text lines that passed the
// terminal (received bytes and local echo). lb_addc runs for every received
// byte, so it does no file or screen work; printer echo goes through
// prn_echo_char.
#pragma once

#include <cstdint>
#include <memory>

inline constexpr int lb_capacity = 200;
inline constexpr int kLbWidth = 80;                          // characters per line
inline constexpr int kLbViewRows = 19;                       // rows of the viewer
inline constexpr int kLbTopMax = lb_capacity - kLbViewRows;  // 181

struct lb_line {
    char text[82];   // up to 80 characters; a NUL is put after them when read
    int16_t length;  // 0..80
};
static_assert(sizeof(lb_line) == 84);

// The ring: lines[current] is the line being filled.
struct LineBuffer {
    std::unique_ptr<lb_line[]> lines;
    int current = 0;
    int used = lb_capacity;
};

void lb_init();
void lb_addc(uint8_t b);
// lb_addc of each byte of a run that holds no CR and no BS.
void lb_add_text(const uint8_t* p, int n);
// View index v: 0 the oldest line, 199 the line being filled. The text is
// NUL-terminated; an index outside 0..199 gives an empty line.
const char* lb_line_text(int v, int* length);

// Ring state, for the viewer and tests.
int lb_current();
int lb_used();
