// One pass of the main loop and its receive half.
#pragma once

#include <cstddef>
#include <cstdint>

class TermScreen;

// Runs one pass: mouse, Alt key, keyboard, receive ring. Returns true when it
// found something to do; the endless loop idles when it returns false.
bool main_pass();
// Runs passes for ever.
[[noreturn]] void main_loop();

// TTY and FAX display of one received byte (TAB to the next TTY tab column,
// BS with the destructive option, everything else as TTY output).
void tty_receive(TermScreen& screen, uint8_t b);

// The receive half of a pass: drains the ring through the live emulation,
// plain text by runs, for a frame at most: true when it stopped after a
// frame's work with bytes still waiting (call it again to go on).
bool main_receive_pass();
// One received byte as the pass takes a byte outside a run (the rest of a
// sequence it starts comes from the byte source).
void main_receive_byte(uint8_t b);
// Bytes the terminal's receive path took earlier (held while the hex view
// was open), shown, kept and captured as a receive pass would, through
// the line-end map.
void main_receive_bytes(const uint8_t* p, size_t n);
