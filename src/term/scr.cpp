/*
 * Forwards plain function calls to the current context's TermScreen, so callers need not hold the
 * screen themselves.
 */
#include "term/scr.h"

#include "term/context.h"

TermScreen& term_screen() { return term::context().term_screen; }

void scr_init() { term_screen().init(); }
void scr_putc(uint8_t c) { term_screen().putc(c); }
void scr_set_cursor(int row, int col) { term_screen().set_cursor(row, col); }
void scr_set_monochrome(bool mono) { term_screen().set_monochrome(mono); }
