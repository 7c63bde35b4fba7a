/*
 * Matches and writes setting words by plain scans over a ChoiceWord list the caller passes in,
 * with no state kept between calls. Order in the list carries meaning: where several words share a
 * value, the earliest is the one written and listed. The view choice_word returns points at the
 * list's own text.
 */
#include "settings/choice.h"

#include <string>

namespace {

// The word is the first one its value has.
bool first_of_value(std::span<const ChoiceWord> words, size_t i) {
    for (size_t k = 0; k < i; ++k)
        if (words[k].value == words[i].value) return false;
    return true;
}

}  // namespace

bool same_nocase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool choice_parse(std::span<const ChoiceWord> words, std::string_view word, int* value) {
    for (const ChoiceWord& w : words) {
        if (same_nocase(w.word, word)) {
            *value = w.value;
            return true;
        }
    }
    return false;
}

std::string_view choice_word(std::span<const ChoiceWord> words, int value) {
    for (const ChoiceWord& w : words)
        if (w.value == value) return w.word;
    return {};
}

std::string choice_list(std::span<const ChoiceWord> words) {
    std::string firsts[2];  // all but the last, and the last
    int count = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (!first_of_value(words, i)) continue;
        // The newest word waits in firsts[1] until another follows, so " or " lands before the
        // last one: off, auto, on gives "off, auto or on".
        if (count++ > 0) {
            if (!firsts[0].empty()) firsts[0] += ", ";
            firsts[0] += firsts[1];
        }
        firsts[1] = std::string(words[i].word);
    }
    return count > 1 ? firsts[0] + " or " + firsts[1] : firsts[1];
}
