// The command table and its handlers.
#include "script/commands.h"

#include <array>
#include <cctype>
#include <string>

#include "script/engine.h"
#include "script/escapes.h"
#include "script/words.h"

namespace {

using E = ScriptError;

// One word that OUT and DIAL accept in place of a quoted text, tied to the account item that
// supplies its value.
struct Item {
    const char* name;
    AccountItem item;
    bool number;  // an access number (DIAL takes only these)
    bool secret;  // a password: echoed as asterisks
};
constexpr std::array<Item, 9> kItems{{
    {"compunet", AccountItem::Compunet, true, false},
    {"genienet", AccountItem::GenieNet, true, false},
    {"telenet", AccountItem::Telenet, true, false},
    {"tymnet", AccountItem::Tymnet, true, false},
    {"cacct", AccountItem::CisAccount, false, false},
    {"cpass", AccountItem::CisPassword, false, true},
    {"dpass", AccountItem::DjPassword, false, true},
    {"guser", AccountItem::GenieUser, false, false},
    {"gpass", AccountItem::GeniePassword, false, true},
}};

// Null when the word is not in the table, an empty word included. OUT reports that as a format
// error, while DIAL just returns false.
const Item* item_named(std::string_view word) {
    for (const Item& i : kItems)
        if (script_iequals(word, i.name)) return &i;
    return nullptr;
}

// A quoted text with its escapes applied; false (reported) on a bad one.
bool unescaped(ScriptEngine& e, std::string_view raw, std::string* out) {
    if (script_unescape(raw, out)) return true;
    return e.fail(E::BadCharacter);
}

void local_echo(ScriptEngine& e, std::string_view text) {
    if (e.env().local_echo()) e.env().show(text);
}

// The text goes to the line buffer as well as the screen, with the same CR LF, so both hold the
// same line.
bool cmd_echo(ScriptEngine& e, std::string_view rest) {
    std::string_view raw;
    if (!script_quoted(rest, &raw, nullptr)) return e.fail(E::EchoFormat);
    std::string text;
    if (!unescaped(e, raw, &text)) return false;
    text += "\r\n";
    e.env().show(text);
    e.env().linebuf_add(text);
    return true;
}

bool cmd_out(ScriptEngine& e, std::string_view rest) {
    std::string_view raw;
    // The quoted form is tried first, so a quoted "cpass" sends those five letters, and only the
    // bare word sends the stored password.
    if (script_quoted(rest, &raw, nullptr)) {
        std::string text;
        if (!unescaped(e, raw, &text)) return false;
        e.env().send(text);
        local_echo(e, text);
        return true;
    }
    const Item* item = item_named(script_next_word(rest));
    if (!item) return e.fail(E::OutFormat);
    const std::string value = e.env().account(item->item);
    // An empty field goes through warn rather than fail, and nothing is sent or echoed.
    if (value.empty()) return e.warn(E::OutIncomplete);
    e.env().send(value);
    // A password is never shown: one asterisk a character.
    local_echo(e, item->secret ? std::string(value.size(), '*') : value);
    return true;
}

// Waits until the deadline, reading keys: false (reported) on Esc.
bool wait_until(ScriptEngine& e, uint64_t deadline) {
    ScriptEnv& env = e.env();
    // The key is looked at before the clock, so Esc counts even when the deadline has already
    // passed. The loop checks both again after each wait, so a wait that returns early does no
    // harm.
    for (;;) {
        if (env.poll_key() == ScriptKey::Esc) return e.fail(E::Terminated);
        if (env.now_ms() >= deadline) return true;
        env.wait(deadline);
    }
}

// The cast comes before the multiplication so that the product is formed in 64 bits, even where
// long has only 32.
uint64_t seconds_ms(long seconds) { return static_cast<uint64_t>(seconds) * 1000; }

bool cmd_wait(ScriptEngine& e, std::string_view rest) {
    const std::string_view word = script_next_word(rest);
    // Only the first character must be a digit; script_number makes what it can of the rest. WAIT
    // 5 sets the deadline 5000 ms from now.
    if (word.empty() || !script_digit(word[0])) return e.fail(E::WaitFormat);
    return wait_until(e, e.env().now_ms() + seconds_ms(script_number(word)));
}

// Bytes taken between looks at the keyboard and the clock, so that a host
// that never stops sending cannot hold off Esc or the time limit.
constexpr int kBytesPerLook = 256;

// Reads the line until the latest bytes equal the text, then stops at once, so the bytes behind
// the match stay unread for the next command. An empty text succeeds without reading anything.
bool in_text(ScriptEngine& e, std::string_view raw, long seconds) {
    std::string text;
    if (!unescaped(e, raw, &text)) return false;
    if (text.empty()) return true;
    ScriptEnv& env = e.env();
    // Set once before the loop: bytes that arrive do not extend the time limit.
    const uint64_t deadline = env.now_ms() + seconds_ms(seconds);
    // The last text.size() bytes received (NULs left out), as a ring.
    std::string window(text.size(), 0);
    // `at` is the slot the next byte goes into. Once the ring is full, that slot also holds the
    // oldest byte.
    size_t filled = 0, at = 0;
    for (;;) {
        int n = 0;
        // The count is tested before rx_getc is called. The other way round, the byte that ends a
        // full batch would be taken from the line and lost.
        for (int b; n < kBytesPerLook && (b = env.rx_getc()) >= 0; ++n) {
            env.show_received(static_cast<uint8_t>(b));
            // A NUL is shown but stays out of the ring, so padding between the letters of the text
            // does not spoil a match.
            if (b == 0) continue;
            window[at] = static_cast<char>(b);
            at = (at + 1) % text.size();
            if (filled < text.size()) ++filled;
            // Compares the ring in two pieces, oldest byte first. With text "abc" and "xabc"
            // received, the window is "cab" and `at` is 1: "ab" from slot 1 on matches the head of
            // the text, and "c" in slot 0 matches its tail. Until the ring is full there is
            // nothing valid to compare.
            if (filled == text.size() && window.compare(at, std::string::npos, text, 0, text.size() - at) == 0 &&
                window.compare(0, at, text, text.size() - at, at) == 0)
                return true;
        }
        if (env.poll_key() == ScriptKey::Esc) return e.fail(E::Terminated);
        // Checked after the batch above, so a text that is already waiting on the line is found
        // even with a limit of 0 seconds, if it lies within that batch.
        if (env.now_ms() >= deadline) return e.fail(E::InTimedOut);
        // Sleeps only when the line was empty; after a batch more bytes may be ready, so the loop
        // reads on directly.
        if (n == 0) env.wait(deadline);
    }
}

// Adds at most one received byte to the instring per call, so a script collects a longer text by
// repeating IN INSTRING. CLEARSTRING empties it again.
bool in_instring(ScriptEngine& e, std::string_view rest) {
    ScriptInString& in = e.instring();
    // Tested before anything is read, so no byte is taken that could not be stored. It also keeps
    // the write to in.text below within kMax.
    if (in.len >= ScriptInString::kMax) return e.fail(E::InstringFull);
    if (!script_iequals(script_next_word(rest), "instring")) return e.fail(E::InFormat);
    ScriptEnv& env = e.env();
    const uint64_t deadline = env.now_ms() + 7000;
    int b;
    while ((b = env.rx_getc()) < 0) {
        if (env.now_ms() >= deadline) return e.fail(E::InTimedOut);
        env.wait(deadline);
    }
    // A NUL uses up this call and counts as success, but is neither stored nor shown.
    if (b == 0) return true;
    in.text[in.len++] = static_cast<char>(b);
    env.show_received(static_cast<uint8_t>(b));
    return true;
}

bool cmd_in(ScriptEngine& e, std::string_view rest) {
    std::string_view raw, after;
    if (script_quoted(rest, &raw, &after)) {
        const std::string_view secs = script_next_word(after);
        // Without a number after the quoted text, control falls through to in_instring. It then
        // refuses the line because its first word is not INSTRING.
        if (!secs.empty() && script_digit(secs[0])) return in_text(e, raw, script_number(secs));
    }
    return in_instring(e, rest);
}

bool cmd_dial(ScriptEngine& e, std::string_view rest) {
    std::string_view raw;
    if (script_quoted(rest, &raw, nullptr)) {
        std::string number;
        if (!unescaped(e, raw, &number)) return false;
        // A quoted number may hold only digits, commas and hyphens. Another character returns
        // false without a report through fail.
        for (char c : number)
            if (!script_digit(c) && c != ',' && c != '-') return false;
        return e.env().dial(number) != 0;
    }
    const Item* item = item_named(script_next_word(rest));
    // The number flag keeps DIAL from ever dialling an account name or a password.
    if (!item || !item->number) return false;
    const std::string number = e.env().account(item->item);
    if (number.empty()) return e.fail(E::DialNoNumber);
    local_echo(e, number);
    return e.env().dial(number) != 0;
}

// The value of a settings command: the next word without its first
// character (normally the opening quote).
std::string_view setting_value(std::string_view rest) {
    // The closing quote stays on: "2400" in quotes comes back as 2400 followed by a quote. Callers
    // therefore read the leading digits or look at letters by position, and must not compare the
    // whole value.
    std::string_view w = script_next_word(rest);
    if (!w.empty()) w.remove_prefix(1);
    return w;
}

bool change_line(ScriptEngine& e, const ScriptLineFormat& f) {
    // A format that is already in force returns true before set_line_format is called, so
    // repeating a setting leaves the port alone.
    const ScriptLineFormat now = e.env().line_format();
    if (f.baud_code == now.baud_code && f.data_bits == now.data_bits && f.parity == now.parity &&
        f.stop_bits == now.stop_bits)
        return true;
    // A port that does not open again is a failure, not a success.
    if (e.env().set_line_format(f) >= 2) return e.fail(E::BadComport);
    return true;
}

bool cmd_baud(ScriptEngine& e, std::string_view rest) {
    constexpr int kCodes[] = {3, 12, 24, 48, 96, 192, 384, 576, 1152};
    // The line format holds the rate in hundreds: 300 gives 3 and 115200 gives 1152, and the list
    // above uses the same unit.
    const long code = script_number(setting_value(rest)) / 100;
    bool valid = false;
    for (int c : kCodes) valid = valid || c == code;
    if (!valid) return e.fail(E::BadBaud);
    // Starts from the current format so that only the rate changes. DATA, STOP and PARITY do the
    // same with their own fields.
    ScriptLineFormat f = e.env().line_format();
    f.baud_code = static_cast<int>(code);
    return change_line(e, f);
}

bool cmd_data(ScriptEngine& e, std::string_view rest) {
    const long n = script_number(setting_value(rest));
    if (n != 7 && n != 8) return e.fail(E::BadDataLength);
    ScriptLineFormat f = e.env().line_format();
    f.data_bits = static_cast<int>(n);
    return change_line(e, f);
}

bool cmd_stop(ScriptEngine& e, std::string_view rest) {
    const long n = script_number(setting_value(rest));
    if (n != 1 && n != 2) return e.fail(E::BadStopBits);
    ScriptLineFormat f = e.env().line_format();
    f.stop_bits = static_cast<int>(n);
    return change_line(e, f);
}

bool cmd_parity(ScriptEngine& e, std::string_view rest) {
    const std::string_view v = setting_value(rest);
    // Only the first letter counts, so "even" is taken as E. An empty value becomes 0, which the
    // test below refuses. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    const char p = v.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    if (p != 'E' && p != 'N' && p != 'O') return e.fail(E::BadParity);
    ScriptLineFormat f = e.env().line_format();
    f.parity = p;
    return change_line(e, f);
}

// ON or OFF by the letter at `at`: 1 on, 0 off, -1 neither.
int on_off(std::string_view v, size_t at) {
    // Callers pass 1 for `at`, since the second letter is what tells ON from OFF. A value too
    // short to have that letter counts as neither.
    if (v.size() <= at) return -1;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[at])));
    return c == 'N' ? 1 : c == 'F' ? 0 : -1;
}

bool flow(ScriptEngine& e, std::string_view rest, ScriptFlow which) {
    const int on = on_off(setting_value(rest), 1);
    if (on < 0) return e.fail(E::BadOnOff);
    const int rc = e.env().set_flow(which, on == 1);
    if (rc == 1) return false;  // already open
    if (rc >= 2) return e.fail(E::BadComport);
    return true;
}

bool cmd_xonxoff(ScriptEngine& e, std::string_view rest) { return flow(e, rest, ScriptFlow::XonXoff); }
bool cmd_rtscts(ScriptEngine& e, std::string_view rest) { return flow(e, rest, ScriptFlow::RtsCts); }

bool cmd_end(ScriptEngine& e, std::string_view) {
    e.end();
    return true;
}

// EXIT [n]: END with the program's exit status n (0..255, 0 when left
// out) for a run from the command line.
bool cmd_exit(ScriptEngine& e, std::string_view rest) {
    const std::string_view word = script_next_word(rest);
    long n = 0;
    if (!word.empty()) {
        for (char c : word)
            if (!script_digit(c)) return e.fail(E::ExitFormat);
        // The length is tested before converting, so a long row of digits cannot overflow.
        // Anything over three digits becomes 256 and is refused below, even 0007.
        n = word.size() > 3 ? 256 : script_number(word);
        if (n > 255) return e.fail(E::ExitFormat);
    }
    e.exit_with(static_cast<int>(n));
    return true;
}

bool cmd_goto(ScriptEngine& e, std::string_view rest) { return e.go_to(script_next_word(rest)); }

bool cmd_cls(ScriptEngine& e, std::string_view) {
    e.env().clear_screen();
    return true;
}

bool valid_time(std::string_view t) {
    if (t.size() != 5 || t[2] != ':') return false;
    for (size_t i : {0, 1, 3, 4})
        if (!script_digit(t[i])) return false;
    // The hour is tested as a number and the minute by its tens digit alone, as its last digit may
    // be anything. 23:59 passes, while 24:00 and 12:60 fail.
    return (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6';
}

bool cmd_until(ScriptEngine& e, std::string_view rest) {
    const std::string_view v = setting_value(rest);
    // Five characters cut off the closing quote that setting_value leaves. A shorter value stays
    // short and valid_time refuses it.
    const std::string_view target = v.substr(0, 5);
    // A time that is never shown would wait for ever.
    if (!valid_time(target)) return e.fail(E::UntilFormat);
    ScriptEnv& env = e.env();
    for (;;) {
        // Waits for the clock to show exactly this minute, so a time that has just gone by means
        // waiting until the next day. At 27000000 ms the day is 450 minutes old: 450 / 60 is 7 and
        // 450 % 60 is 30, giving 07:30.
        const uint64_t ms = env.ms_of_day();
        const uint64_t minutes = ms / 60000;
        char now[6];
        now[0] = static_cast<char>('0' + minutes / 60 / 10);
        now[1] = static_cast<char>('0' + minutes / 60 % 10);
        now[2] = ':';
        now[3] = static_cast<char>('0' + minutes % 60 / 10);
        // The remainder by 60 can be left out here, because 60 is a multiple of 10 and whole hours
        // do not change the last digit.
        now[4] = static_cast<char>('0' + minutes % 10);
        if (target == std::string_view(now, 5)) return true;
        if (env.poll_key() == ScriptKey::Esc) return e.fail(E::Terminated);
        // Sleeps until the next minute begins: 45 seconds into a minute, that is 15000 ms. The
        // time of day supplies the remainder, but the deadline itself is on the now_ms clock.
        env.wait(env.now_ms() + (60000 - ms % 60000));
    }
}

bool cmd_clearstring(ScriptEngine& e, std::string_view) {
    e.instring().clear();
    return true;
}

// Tests whether the collected instring ends with the given text. The GOTO may follow on the same
// line or stand alone on the next one, and both forms are settled here.
bool cmd_if(ScriptEngine& e, std::string_view rest) {
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return e.fail(E::IfFormat);
    std::string_view cond = rest.substr(0, eq);
    while (!cond.empty() && script_blank(cond[0])) cond.remove_prefix(1);
    // Only the first eight characters are compared, so blanks between INSTRING and the equals sign
    // do no harm.
    if (cond.size() < 8 || !script_iequals(cond.substr(0, 8), "instring")) return e.fail(E::IfFormat);
    std::string_view after = rest.substr(eq + 1);
    const std::string_view word = script_next_word(after);
    if (word.empty()) return e.fail(E::IfFormat);
    std::string value;
    // Takes off the first and last characters, normally the quotes, by position. A word of one
    // character gives an empty value, and an empty value matches any instring, even an empty one.
    if (!unescaped(e, word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string_view{}, &value))
        return false;
    const std::string_view in = e.instring().view();
    // With "CONNECT 2400" collected and "2400" asked for, the last 4 of 12 characters are
    // compared. The size test must come first, or the subtraction would wrap and substr would
    // throw.
    const bool holds = value.size() <= in.size() && in.substr(in.size() - value.size()) == value;
    const std::string_view then = script_next_word(after);
    // Left in place, that line would run next as an unconditional GOTO. In the one-line form
    // nothing needs skipping, and the words after the condition are not checked.
    if (!holds) {
        // The two-line form: a false condition skips its GOTO line.
        if (then.empty() && script_iequals(e.next_first_word(), "goto")) e.move_to_next_line();
        return true;
    }
    if (!then.empty()) {
        if (!script_iequals(then, "goto")) return e.fail(E::IfFormat);
        return e.go_to(script_next_word(after));
    }
    // The next line is only looked at here, so a missing GOTO is reported before the script
    // position moves.
    if (!script_iequals(e.next_first_word(), "goto")) return e.fail(E::IfFormat);
    std::string_view next = e.move_to_next_line();
    return e.go_to(script_next_word(next));
}

bool cmd_pause(ScriptEngine& e, std::string_view) {
    const std::string text = std::string(kScriptPausing) + "\r\n";
    e.env().show(text);
    e.env().linebuf_add(text);
    e.env().wait_key();
    return true;
}

bool cmd_localecho(ScriptEngine& e, std::string_view rest) {
    std::string_view v = script_next_word(rest);
    // The quote is dropped only if present, unlike in setting_value, so ON works with and without
    // quotes and its N is at position 1 either way.
    if (!v.empty() && v[0] == '"') v.remove_prefix(1);
    const int on = on_off(v, 1);
    if (on < 0) return e.fail(E::BadOnOff);
    e.env().set_local_echo(on == 1);
    return true;
}

// Whether a protocol's transfer in that direction needs a file named:
// every send but B+ (the host names its files), and the receives that
// take one file under a name of our choosing.
bool needs_file(XferProtocolId id, ScriptXfer dir) {
    if (id == XferProtocolId::Bplus) return false;
    if (dir == ScriptXfer::Send) return true;
    return id == XferProtocolId::Ascii || id == XferProtocolId::Xmodem || id == XferProtocolId::XmodemCrc ||
           id == XferProtocolId::Xmodem1k;
}

// Shared by SEND and RECEIVE: the first quoted text names the protocol, the second, if there is
// one, the file. All checks come before the environment starts the transfer.
bool transfer(ScriptEngine& e, std::string_view rest, ScriptXfer dir) {
    const E format = dir == ScriptXfer::Send ? E::SendFormat : E::ReceiveFormat;
    std::string_view raw, after;
    if (!script_quoted(rest, &raw, &after)) return e.fail(format);
    std::string name;
    if (!unescaped(e, raw, &name)) return false;
    const XferProtocol* p = xfer_protocol_named(name);
    if (!p) return e.fail(E::UnknownProtocol);
    std::string file;
    if (script_quoted(after, &raw, nullptr)) {
        if (!unescaped(e, raw, &file)) return false;
    }
    // A quoted but empty file name counts the same as one left out.
    if (file.empty() && needs_file(p->id, dir)) return e.fail(format);
    const bool kermit = p->id == XferProtocolId::Kermit || p->id == XferProtocolId::SuperKermit;
    // For the two Kermit protocols a name with * or ? is a pattern, so the check that the file
    // exists is skipped. With the other protocols such a name is looked up as it stands.
    const bool pattern = kermit && file.find_first_of("*?") != std::string::npos;
    if (dir == ScriptXfer::Send && !file.empty() && !pattern && !e.env().file_exists(file))
        return e.fail(E::NoSendFile);
    if (!e.env().transfer(dir, p->id, file)) return e.fail(E::TransferFailed);
    return true;
}

bool cmd_send(ScriptEngine& e, std::string_view rest) { return transfer(e, rest, ScriptXfer::Send); }
bool cmd_receive(ScriptEngine& e, std::string_view rest) { return transfer(e, rest, ScriptXfer::Receive); }

// An entry's position is the index script_command_index returns. A new command also needs a larger
// array size: too many entries do not compile, and too few leave blank ones at the end.
constexpr std::array<ScriptCommand, 22> kCommands{{
    {"ECHO", "\"text\"", cmd_echo},
    {"OUT", "\"text\" | item", cmd_out},
    {"WAIT", "seconds", cmd_wait},
    {"IN", "\"text\" seconds | INSTRING", cmd_in},
    {"DIAL", "\"number\" | item", cmd_dial},
    {"BAUD", "\"rate\"", cmd_baud},
    {"DATA", "\"7\" | \"8\"", cmd_data},
    {"STOP", "\"1\" | \"2\"", cmd_stop},
    {"PARITY", "\"E\" | \"N\" | \"O\"", cmd_parity},
    {"XONXOFF", "\"ON\" | \"OFF\"", cmd_xonxoff},
    {"RTSCTS", "\"ON\" | \"OFF\"", cmd_rtscts},
    {"END", "", cmd_end},
    {"GOTO", "label", cmd_goto},
    {"CLS", "", cmd_cls},
    {"UNTIL", "\"hh:mm\"", cmd_until},
    {"CLEARSTRING", "", cmd_clearstring},
    {"IF", "INSTRING=\"text\" [GOTO label]", cmd_if},
    {"PAUSE", "", cmd_pause},
    {"LOCALECHO", "ON | OFF", cmd_localecho},
    {"SEND", "\"protocol\" \"file\"", cmd_send},
    {"RECEIVE", "\"protocol\" [\"file or directory\"]", cmd_receive},
    {"EXIT", "[status]", cmd_exit},
}};

}  // namespace

std::span<const ScriptCommand> script_commands() { return kCommands; }

// Returns -1 for a word that is no command.
int script_command_index(std::string_view word) {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (script_iequals(word, kCommands[i].name)) return static_cast<int>(i);
    return -1;
}
