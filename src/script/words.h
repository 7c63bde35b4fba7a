// How a script line is cut into words and quoted texts: words are
// separated by blanks (spaces and tabs); a quoted text runs from the first
// double quote to the next.
#pragma once

#include <strings.h>

#include <string_view>

inline bool script_blank(char c) { return c == ' ' || c == '\t'; }

// The next word of s (empty when there is none); s moves past it.
inline std::string_view script_next_word(std::string_view& s) {
    size_t i = 0;
    while (i < s.size() && script_blank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !script_blank(s[j])) ++j;
    std::string_view w = s.substr(i, j - i);
    s.remove_prefix(j);
    return w;
}

// The first complete quoted text of s and what follows its closing quote;
// false when s has no two double quotes.
inline bool script_quoted(std::string_view s, std::string_view* text, std::string_view* after) {
    const size_t open = s.find('"');
    if (open == std::string_view::npos) return false;
    const size_t close = s.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    *text = s.substr(open + 1, close - open - 1);
    if (after) *after = s.substr(close + 1);
    return true;
}

inline bool script_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

inline bool script_digit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal digits of s as a number (0 when there are none),
// saturating at a billion.
inline long script_number(std::string_view s) {
    long v = 0;
    for (char c : s) {
        if (!script_digit(c)) break;
        if (v < 1000000000L) v = v * 10 + (c - '0');
    }
    return v;
}
