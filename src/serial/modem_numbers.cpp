/*
 * Parses the text of the number map into entries and looks a dialled text up among them. The left
 * side of each entry and the dialled text go through the same key function, so two spellings match
 * when their keys are equal strings. Loading finds, reads and parses the file again on each call,
 * and nothing is kept between calls.
 */
#include "serial/modem_numbers.h"

#include <cctype>
#include <optional>

#include "platform/files.h"

namespace serial {
namespace {

// Long enough for any real entry; a longer file is read no further.
constexpr size_t kMaxFile = 1 << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Punctuation alone is not a number: at least one digit, '*' or '#' is needed, and a single letter
// makes the whole text a name.
bool is_number_text(std::string_view s) {
    bool digit = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digit = true;
        else if (c != '-' && c != '(' && c != ')' && c != ' ' && c != '.' && c != '/' && c != '+')
            return false;
    }
    return digit;
}

}  // namespace

// "(555) 123-4567" gives "5551234567", and "Home" gives "home". A name keeps its punctuation, so
// "my-bbs" and "mybbs" differ.
std::string modem_number_key(std::string_view dialled) {
    dialled = trim(dialled);
    std::string key;
    if (is_number_text(dialled)) {
        for (char c : dialled)
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') key.push_back(c);
        return key;
    }
    for (char c : dialled) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return key;
}

std::vector<ModemNumber> modem_numbers_parse(std::string_view text) {
    std::vector<ModemNumber> out;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // Without a last newline, nl is npos and substr takes the rest. The trim also drops the CR
        // of a CR LF line end.
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        ModemNumber n;
        n.key = modem_number_key(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        size_t sp = value.find_first_of(" \t");
        std::string_view word = sp == std::string_view::npos ? std::string_view{} : trim(value.substr(sp));
        value = value.substr(0, sp);
        if (n.key.empty() || value.empty()) continue;
        if (!word.empty()) {
            std::string w;
            for (char c : word) w.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            if (w != "raw") continue;
            n.raw = true;
        }
        n.host_port = std::string(value);
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<ModemNumber> modem_numbers_load(const std::string& dir) {
    auto path = platform::find_nocase(dir, "kxmodem.cfg");
    if (!path) return {};
    // Read at each dial, with the modem's lock held: anything but a regular
    // file (a FIFO would block the open for ever) is no map.
    const std::optional<std::string> text = platform::read_regular_file(*path, kMaxFile);
    return text ? modem_numbers_parse(*text) : std::vector<ModemNumber>{};
}

std::optional<ModemNumber> modem_number_find(const std::vector<ModemNumber>& map,
                                             std::string_view dialled) {
    std::string key = modem_number_key(dialled);
    if (key.empty()) return std::nullopt;
    // With duplicate keys the entry that comes first in the file wins.
    for (const auto& n : map)
        if (n.key == key) return n;
    return std::nullopt;
}

}  // namespace serial
