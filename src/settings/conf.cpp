// The parser of korvex.conf and the rewrite of one line: a file in memory
// as its lines, the values they set, and the lines not used.
#include "settings/conf.h"

#include <string>

#include "settings/choice.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Text from the file in a problem: at most this many bytes of a key or a
// value, so the reason after it stays in sight.
constexpr size_t kShownKey = 32, kShownValue = 20;

// CR counts as a blank, so the CR of a CR LF end falls outside the value and survives a rewrite of
// the line.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Printable ASCII as it is, any other byte as '?'; cut to max bytes with
// "..." at the end.
std::string shown(std::string_view s, size_t max) {
    std::string out;
    const bool cut = s.size() > max;
    // The dots count towards max, which must therefore be at least 3: a 40-byte key with max 32
    // shows 29 bytes and "...".
    const size_t n = cut ? max - 3 : s.size();
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    if (cut) out += "...";
    return out;
}

// One line taken apart. The value's place is kept so that a change can
// replace just those bytes.
struct LineParts {
    enum Kind { Nothing, NoEquals, KeyValue } kind = Nothing;
    std::string_view key, value;  // without the blanks around them
    // Offsets into the whole raw line, a byte-order mark included; both stay 0 unless kind is
    // KeyValue.
    size_t value_begin = 0, value_end = 0;
};

// The views in the result point into raw, so it must outlive them. Example: "COM1.rx_lf = lf\r\n"
// gives the key "COM1.rx_lf" and the value "lf" at bytes 13 to 15, end excluded.
LineParts split_line(std::string_view raw, bool first_line) {
    LineParts p;
    size_t b = first_line && raw.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    size_t e = raw.size();
    if (e > b && raw[e - 1] == '\n') --e;
    while (b < e && blank(raw[b])) ++b;
    while (e > b && blank(raw[e - 1])) --e;
    if (b == e || raw[b] == '#') return p;
    // The first '=' divides the line, so a value may hold further ones.
    const size_t eq = raw.find('=', b);
    if (eq == std::string_view::npos || eq >= e) {
        p.kind = LineParts::NoEquals;
        p.key = raw.substr(b, e - b);
        return p;
    }
    size_t key_end = eq;
    while (key_end > b && blank(raw[key_end - 1])) --key_end;
    // Blanks at the end are already cut from e, so for "key = " both value offsets land right
    // after the '='; Conf::set relies on that.
    size_t vb = eq + 1;
    while (vb < e && blank(raw[vb])) ++vb;
    p.kind = LineParts::KeyValue;
    p.key = raw.substr(b, key_end - b);
    p.value = raw.substr(vb, e - vb);
    p.value_begin = vb;
    p.value_end = e;
    return p;
}

// A key as written resolved to a table key and port; false with why not.
bool resolve(std::string_view key, ConfKey* k, int* port, std::string* why) {
    if (key.empty()) {
        *why = "no key before '='";
        return false;
    }
    // A COMn. prefix, and its port: one digit (COM0 and COM01 are no port).
    std::string_view name = key, prefix;
    int n = 0;
    // Without a digit run and a dot after "COM", the whole key stays the name and is looked up as
    // it is.
    if (key.size() > 4 && same_nocase(key.substr(0, 3), "com") && key[3] >= '0' && key[3] <= '9') {
        size_t i = 3;
        while (i < key.size() && key[i] >= '0' && key[i] <= '9') ++i;
        if (i < key.size() && key[i] == '.') {
            prefix = key.substr(0, i);
            name = key.substr(i + 1);
            // Two digits or more leave n at 0, so "COM10.enter" and "COM01.enter" end in the "no
            // port" answer below, not as port 1.
            if (i == 4) n = key[3] - '0';
        }
    }
    // The name is matched before the port is judged, so a known key with a wrong prefix gets its
    // own reason instead of "unknown key".
    for (const ConfKeyDef& d : conf_keys()) {
        if (!same_nocase(d.name, name)) continue;
        const std::string known(d.name);
        if (d.per_port && prefix.empty()) {
            *why = shown(key, kShownKey) + " needs a port: COM1." + known + " to COM4." + known;
            return false;
        }
        if (!d.per_port && !prefix.empty()) {
            *why = shown(key, kShownKey) + ": " + known + " is not a per-port key";
            return false;
        }
        if (d.per_port && (n < 1 || n > kConfPorts)) {
            *why = shown(key, kShownKey) + ": there is no port " + shown(prefix, kShownKey) +
                   " (COM1 to COM4)";
            return false;
        }
        *k = d.id;
        *port = n;
        return true;
    }
    *why = "unknown key " + shown(key, kShownKey);
    return false;
}

bool parse_number(std::string_view v, int* out) {
    size_t i = 0;
    bool minus = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) minus = v[i++] == '-';
    // Nine digits at most, leading zeros counted, keep n within 999999999, so the int cannot
    // overflow. A sign alone or an empty value is refused.
    if (i == v.size() || v.size() - i > 9) return false;
    int n = 0;
    for (; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9') return false;
        n = n * 10 + (v[i] - '0');
    }
    *out = minus ? -n : n;
    return true;
}

constexpr ChoiceWord kBoolWords[] = {{"yes", 1}, {"no", 0},    {"on", 1}, {"off", 0},
                                     {"true", 1}, {"false", 0}, {"1", 1},  {"0", 0}};

// Starts from a fresh result, so a number that was read but is out of range does not reach the
// caller.
ConfValueRead refused(std::string why) {
    ConfValueRead r;
    r.why = std::move(why);
    return r;
}

// Takes the table's spelling, not the user's, for messages and for lines that Conf::set appends.
std::string key_name(const ConfKeyDef& d, int port) {
    const std::string name(d.name);
    return d.per_port ? "COM" + std::to_string(port) + "." + name : name;
}

}  // namespace

// Indexes with no bounds check: k must be a real key, not Count, and the rows must stand in
// ConfKey order, which conf_keys.cpp asserts.
const ConfKeyDef& conf_key(ConfKey k) { return conf_keys()[static_cast<size_t>(k)]; }

// The one reader for defaults, lines of the file and changes, so all three obey the same rules.
// The caller strips the blanks first.
ConfValueRead conf_read_value(const ConfKeyDef& d, std::string_view v) {
    ConfValueRead r;
    switch (d.type) {
        case ConfType::Bool:
            if (!choice_parse(kBoolWords, v, &r.number)) return refused("not yes or no");
            r.written = r.number ? "yes" : "no";
            break;
        case ConfType::Int:
            if (!parse_number(v, &r.number) || r.number < d.min || r.number > d.max)
                return refused("not a number from " + std::to_string(d.min) + " to " +
                               std::to_string(d.max));
            // Written from the number, not from the input: "+05" comes out as "5".
            r.written = std::to_string(r.number);
            break;
        case ConfType::Choice:
            if (!choice_parse(d.words, v, &r.number)) return refused("not " + choice_list(d.words));
            r.written = std::string(choice_word(d.words, r.number));
            break;
        case ConfType::Text:
            // Bytes from 0x80 up pass, so UTF-8 text is kept; the length limit below counts bytes,
            // not characters.
            for (char c : v) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || u == 0x7F) return refused("holds a control character");
            }
            if (v.size() > static_cast<size_t>(d.max))
                return refused("longer than " + std::to_string(d.max) + " bytes");
            r.text = std::string(v);
            r.written = r.text;
            break;
    }
    r.ok = true;
    return r;
}

Conf::Conf() {
    for (const ConfKeyDef& d : conf_keys()) {
        const ConfValueRead p = conf_read_value(d, d.default_value);  // a test checks every default
        auto& slots = values_[static_cast<size_t>(d.id)];
        // All the port slots are filled even for a key of no port, which uses only the first. Line
        // -1 makes set() append a line.
        slots.fill(Value{p.number, p.text, false, -1});
        // A separate copy, because the slots change with the file while a port out of range must
        // go on reading the default.
        defaults_[static_cast<size_t>(d.id)] = slots[0];
    }
}

int Conf::slot_index(ConfKey k, int port) {
    if (!conf_key(k).per_port) return 0;
    return port >= 1 && port <= kConfPorts ? port - 1 : -1;
}

// Falls back to the default instead of failing. text() hands out a reference into this slot, so a
// later parse or set shows through it.
const Conf::Value& Conf::slot(ConfKey k, int port) const {
    const size_t key = static_cast<size_t>(k);
    const int i = slot_index(k, port);
    return i < 0 ? defaults_[key] : values_[key][static_cast<size_t>(i)];
}

Conf::Value* Conf::slot(ConfKey k, int port) {
    const int i = slot_index(k, port);
    return i < 0 ? nullptr : &values_[static_cast<size_t>(k)][static_cast<size_t>(i)];
}

bool Conf::is_set(ConfKey k, int port) const { return slot(k, port).set; }
int Conf::number(ConfKey k, int port) const { return slot(k, port).number; }
const std::string& Conf::text(ConfKey k, int port) const { return slot(k, port).text; }

void Conf::parse(std::string_view text) {
    *this = Conf();
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        // The line keeps its '\n', and a last line without one is kept too: "a\nb" becomes "a\n"
        // and "b". Joined again, the lines give back the same bytes.
        const size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
        lines_.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
        // Lines are read in file order, which is what lets a later line override an earlier one.
        read_line(lines_.size() - 1);
    }
}

void Conf::read_line(size_t index) {
    const LineParts p = split_line(lines_[index], index == 0);
    const int line_no = static_cast<int>(index) + 1;
    if (p.kind == LineParts::Nothing) return;
    if (p.kind == LineParts::NoEquals) {
        problems_.push_back({line_no, "no '=' in " + shown(p.key, kShownKey)});
        return;
    }
    ConfKey k{};
    int port = 0;
    std::string why;
    if (!resolve(p.key, &k, &port, &why)) {
        problems_.push_back({line_no, why});
        return;
    }
    // Not null here: resolve passes only ports 1 to 4 for a per-port key, and other keys ignore
    // the port.
    Value* v = slot(k, port);
    // Noted before the value is checked, so a bad line still counts as the last to name the key.
    // With "COM1.enter = lf" followed by "COM1.enter = foo", the key reads lf, and set() replaces
    // foo.
    v->line = static_cast<int>(index);
    ConfValueRead parsed = conf_read_value(conf_key(k), p.value);
    if (!parsed.ok) {
        problems_.push_back({line_no, shown(p.key, kShownKey) + " = \"" +
                                          shown(p.value, kShownValue) + "\": " + parsed.why});
        return;
    }
    v->number = parsed.number;
    v->text = std::move(parsed.text);
    v->set = true;
}

std::string Conf::set(ConfKey k, int port, std::string_view value) {
    const ConfKeyDef& d = conf_key(k);
    Value* v = slot(k, port);
    if (!v) return key_name(d, port) + ": there is no port COM" + std::to_string(port);
    std::string_view trimmed = value;
    while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);
    // A line break never passes: no word holds one, and a text refuses
    // control characters.
    ConfValueRead parsed = conf_read_value(d, trimmed);
    // Both refusals return before the lines or the slot are touched, so a failed change leaves
    // everything as it was.
    if (!parsed.ok)
        return key_name(d, port) + " = \"" + shown(trimmed, kShownValue) + "\": " + parsed.why;
    if (v->line >= 0) {
        std::string& raw = lines_[static_cast<size_t>(v->line)];
        // Split afresh because an earlier change may have moved the value's end. Only lines with
        // an '=' are ever noted in v->line, so the offsets are valid.
        const LineParts p = split_line(raw, v->line == 0);
        std::string written = parsed.written;
        // "key =" with nothing after it gets a blank before the value.
        if (p.value_begin == p.value_end && p.value_begin > 0 && raw[p.value_begin - 1] == '=')
            written.insert(0, " ");
        // Only the value's bytes change: "COM1.enter = cr  \r\n" set to LF becomes "COM1.enter =
        // lf  \r\n". The views in p point into the old text and must not be used after this.
        raw = raw.substr(0, p.value_begin) + written + raw.substr(p.value_end);
    } else {
        // A new line at the end, ended as the last line with an end is.
        std::string eol = "\n";
        // A last line without an end says nothing about the style, so the search goes back past
        // it; with no ended line at all, "\n" stays.
        for (auto l = lines_.rbegin(); l != lines_.rend(); ++l) {
            if (l->ends_with('\n')) {
                if (l->ends_with("\r\n")) eol = "\r\n";
                break;
            }
        }
        // Without this the new key would be glued to the unfinished last line and read as part of
        // it.
        if (!lines_.empty() && !lines_.back().ends_with('\n')) lines_.back() += eol;
        lines_.push_back(key_name(d, port) + " = " + parsed.written + eol);
        // Remembered so that the next change of this key rewrites the new line instead of
        // appending another.
        v->line = static_cast<int>(lines_.size()) - 1;
    }
    v->number = parsed.number;
    v->text = std::move(parsed.text);
    v->set = true;
    return "";
}

std::string Conf::bytes() const {
    std::string out;
    for (const std::string& l : lines_) out += l;
    return out;
}
