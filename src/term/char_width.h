// How many columns a host counts for a character: 0 for a combining mark
// or another zero-width character, 2 for an East Asian wide character or
// an emoji, 1 otherwise, as glibc's wcwidth says in a UTF-8 locale (taken
// on the calling thread only, whatever the program's locale is).
#pragma once

int char_width(char32_t c);
