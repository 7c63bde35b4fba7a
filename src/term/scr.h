// The program's terminal screen (the current context's, on its cell screen)
// and thin entry points to it for callers outside the terminal (start-up,
// the main loop's local echo, transfers, the line buffer viewer). Everything
// in term/ is given its TermScreen instead.
#pragma once

#include <cstdint>

#include "term/term_screen.h"

TermScreen& term_screen();

void scr_init();
void scr_putc(uint8_t c);
void scr_set_cursor(int row, int col);
void scr_set_monochrome(bool mono);
