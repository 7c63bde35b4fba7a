/*
 * Cuts a script's bytes into fixed-size lines, classifies each line once, then executes them one
 * per step. load() or load_bytes() fills lines_, and start() must come before step(), which does
 * nothing while index_ is -1. Handlers steer the run through index_ and ended_: a jump only moves
 * index_, and step()'s own increment then goes on with the line after it. result_ and error_ hold
 * the outcome that finish() and exit_status() translate.
 */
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
        error_ = ScriptError::UnableToOpen;
        // index_ is still -1 here, so report() leaves out the line number; CannotFind went
        // straight to env_, so error_text_ keeps only this second text.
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
        // A line of 100 characters becomes two, of 81 and 19, and both count in the line numbers
        // that errors show. Exactly 81 characters followed by a line break leave an extra empty
        // line.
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
    // The offset is a pointer difference, so script_next_word must return a view into l.text even
    // when it finds no word.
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
        // The handler may have moved index_ (IF's two-line form), so this is the line it stopped
        // at, not necessarily l.
        if (!ok) failed_line_ = index_ + 1;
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
    error_text_ = index_ < 0 ? std::string(text) : "Error line " + std::to_string(index_ + 1) + "  " + text;
    env_.error(error_text_);
}

bool ScriptEngine::fail(ScriptError e) {
    error_ = e;
    report(e);
    return false;
}

int ScriptEngine::exit_status() const {
    if (exit_) return *exit_;
    if (esc_stop_) return 4;
    if (result_ == 1) return 0;
    // A handler that returned false without calling fail() may leave error_ empty; the value given
    // here then falls to default and yields 1.
    switch (error_.value_or(ScriptError::Unrecognizable)) {
        case ScriptError::InTimedOut: return 2;
        case ScriptError::BadComport: return 3;
        case ScriptError::Terminated: return 4;
        default: return 1;
    }
}

bool ScriptEngine::warn(ScriptError e) {
    report(e);
    error_text_.clear();  // the script goes on: not how it ended
    return true;
}

bool ScriptEngine::go_to(std::string_view label) {
    if (!label.empty()) {
        for (int i = 0; i < count_; ++i) {
            const Line& l = lines_[static_cast<size_t>(i)];
            if (l.word_len > 0 && script_iequals({l.text + l.word_at, l.word_len}, label)) {
                // With the label at index 4, step() increments to 5, so the label's own line is
                // not executed.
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
    // Needs a next line, which a non-empty next_first_word() proves; step() later continues after
    // the line moved to.
    ++index_;
    const Line& l = lines_[static_cast<size_t>(index_)];
    return {l.text + l.word_at + l.word_len, static_cast<size_t>(l.len - l.word_at - l.word_len)};
}
