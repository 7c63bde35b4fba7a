#include "script/engine.h"

#include <cstring>

#include "script/commands.h"
#include "script/words.h"

bool ScriptEngine::load(const std::string& name) {
    index_ = -1;
    count_ = 0;
    env_.status(kScriptRunning);
    std::string bytes;
    bool ok = env_.read_file(name, &bytes, kReadMax);
    for (int place = 0; !ok; ++place) {
        const std::string other = env_.fallback_file(name, place);
        if (other.empty()) break;
        ok = env_.read_file(other, &bytes, kReadMax);
    }
    if (!ok) {
        env_.error(script_error_text(ScriptError::CannotFind));
        report(ScriptError::UnableToOpen);
        result_ = 0;
        return false;
    }
    load_bytes(bytes);
    return true;
}

void ScriptEngine::load_bytes(std::string_view b) {
    count_ = 0;
    size_t pos = 0;
    while (count_ < kMaxLines && pos < b.size()) {
        Line& l = lines_[static_cast<size_t>(count_)];
        int n = 0;
        bool eol = false;
        while (n < kLineMax && pos < b.size()) {
            char c = b[pos++];
            if (c == '\r' && pos < b.size() && b[pos] == '\n') c = b[pos++];
            if (c == '\n') {
                eol = true;
                break;
            }
            l.text[n++] = c;
        }
        // A read that met the end of the file is not part of the script.
        if (!eol && n < kLineMax) break;
        l.text[n] = 0;
        l.len = static_cast<uint8_t>(std::strlen(l.text));  // a NUL ends the line
        index_line(l);
        ++count_;
    }
}

void ScriptEngine::index_line(Line& l) {
    std::string_view rest(l.text, l.len);
    const std::string_view word = script_next_word(rest);
    l.word_at = static_cast<uint8_t>(word.data() - l.text);
    l.word_len = static_cast<uint8_t>(word.size());
    l.comment = word.empty() || word[0] == ';';
    l.command = l.comment ? -1 : static_cast<int16_t>(script_command_index(word));
    l.label = !l.comment && l.command < 0 && word.find(':') != std::string_view::npos &&
              script_next_word(rest).empty();
}

bool ScriptEngine::step() {
    if (ended_ || index_ < 0 || index_ >= count_) return false;
    const Line& l = lines_[static_cast<size_t>(index_)];
    bool ok = true;
    if (!l.comment) {
        if (l.command >= 0) {
            const std::string_view rest(l.text + l.word_at + l.word_len,
                                        static_cast<size_t>(l.len - l.word_at - l.word_len));
            ok = script_commands()[static_cast<size_t>(l.command)].run(*this, rest);
        } else if (!l.label) {
            ok = fail(ScriptError::Unrecognizable);
        }
        result_ = ok ? 1 : 0;
    }
    ++index_;
    if (!ok || ended_) return false;
    if (env_.between_lines() == ScriptKey::Esc) {
        esc_stop_ = true;
        return false;
    }
    return index_ < count_;
}

int ScriptEngine::run() {
    start();
    while (step()) {
    }
    finish();
    return result_;
}

void ScriptEngine::finish() {
    in_.clear();
    env_.status(result_ == 0 ? kScriptFailed : esc_stop_ ? kScriptStopped : kScriptDone);
}

void ScriptEngine::report(ScriptError e) {
    const char* text = script_error_text(e);
    if (index_ < 0) {
        env_.error(text);
        return;
    }
    env_.error("Error line " + std::to_string(index_ + 1) + "  " + text);
}

bool ScriptEngine::fail(ScriptError e) {
    report(e);
    return false;
}

bool ScriptEngine::warn(ScriptError e) {
    report(e);
    return true;
}

bool ScriptEngine::go_to(std::string_view label) {
    if (!label.empty()) {
        for (int i = 0; i < count_; ++i) {
            const Line& l = lines_[static_cast<size_t>(i)];
            if (l.word_len > 0 && script_iequals({l.text + l.word_at, l.word_len}, label)) {
                index_ = i;
                return true;
            }
        }
    }
    return fail(ScriptError::GotoFormat);
}

std::string_view ScriptEngine::next_first_word() const {
    if (index_ + 1 >= count_) return {};
    const Line& l = lines_[static_cast<size_t>(index_ + 1)];
    return {l.text + l.word_at, l.word_len};
}

std::string_view ScriptEngine::move_to_next_line() {
    ++index_;
    const Line& l = lines_[static_cast<size_t>(index_)];
    return {l.text + l.word_at + l.word_len, static_cast<size_t>(l.len - l.word_at - l.word_len)};
}
