// Words a setting may be written as: a choice is a list of them, each
// standing for a value. Several words may stand for one value (aliases);
// the first word of a value is the one the program writes.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct ChoiceWord {
    std::string_view word;
    int value;
};

// Whether a and b are the same but for the case of ASCII letters.
bool same_nocase(std::string_view a, std::string_view b);

// The value of word among words, letter case ignored; false when it is
// none of them.
bool choice_parse(std::span<const ChoiceWord> words, std::string_view word, int* value);
// The first word of value; "" when no word stands for it.
std::string_view choice_word(std::span<const ChoiceWord> words, int value);
// "a, b or c": the first word of each value, in order (for messages).
std::string choice_list(std::span<const ChoiceWord> words);
