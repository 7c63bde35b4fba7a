// The escapes of a script's texts and of the macro keys: a backslash and
// "r" is a carriage return; a backslash and a decimal number from 1 to 255
// is the character of that code, the escape taking as many digits as the
// number has without leading zeros ("\013" is a carriage return and "3").
#pragma once

#include <string>
#include <string_view>

// false (out unspecified) when a backslash is followed by anything else,
// by 0, or by a number of 256 or more.
bool script_unescape(std::string_view in, std::string* out);
