// The script interpreter: a script file loaded into at most 100 lines of at
// most 81 characters, run one line a step through a ScriptEnv. Commands
// come from one table (commands.h); errors are reported through the
// environment as "Error line N  <text>".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/errors.h"
#include "script/script_env.h"

// INSTRING: what IN INSTRING collected, shared by IN, IF and CLEARSTRING.
struct ScriptInString {
    static constexpr int kMax = 40;
    char text[kMax] = {};
    int len = 0;
    std::string_view view() const { return {text, static_cast<size_t>(len)}; }
    void clear() { len = 0; }
};

class ScriptEngine {
public:
    static constexpr int kMaxLines = 100;
    static constexpr int kLineMax = 81;
    // Read at most this much of a file: 100 reads of 81 characters, each
    // character at most two bytes (CR LF), and a byte to see the end.
    static constexpr size_t kReadMax = kMaxLines * kLineMax * 2 + 2;

    ScriptEngine(ScriptEnv& env, ScriptInString& instring) : env_(env), in_(instring) {}

    // Loads the file (its name, then the fallback places); false, with both
    // messages shown, when none can be read.
    bool load(const std::string& name);
    // Cuts a file's bytes into lines: CR LF is a line break as LF is, a read
    // takes at most 81 characters, a read that meets the end of the bytes
    // is dropped, a line ends at a NUL, at most 100 lines.
    void load_bytes(std::string_view bytes);
    // Starts the run at the first line (before the first step).
    void start() { index_ = count_ > 0 ? 0 : -1; }
    // Runs the line at the current index; false once the script has ended.
    bool step();
    // Steps to the end, then finish(); the script's result.
    int run();
    // The end of a run: INSTRING emptied, the status area says how it ended.
    void finish();

    int result() const { return result_; }
    // How the run ended, as a command-line run's exit status: EXIT's
    // number; else 0 ran to its end (or END); 2 IN timed out; 3 the port
    // did not open again; 4 stopped by Esc; 1 any other error or failed
    // command.
    int exit_status() const;
    // The last error reported ("Error line N  <text>"), "" when none; for a
    // command that failed without a report, the line it stopped at.
    const std::string& error_text() const { return error_text_; }
    int failed_line() const { return failed_line_; }
    // EXIT: the script ends as END ends it, with its exit status chosen.
    void exit_with(int status) {
        exit_ = status;
        ended_ = true;
    }
    int line_count() const { return count_; }
    int line_index() const { return index_; }
    bool stopped_by_esc() const { return esc_stop_; }
    std::string_view line(int i) const { return {lines_[i].text, lines_[i].len}; }

    // For the command handlers.
    ScriptEnv& env() { return env_; }
    ScriptInString& instring() { return in_; }
    // Shows "Error line N  <text>" (the text alone while loading). false.
    bool fail(ScriptError e);
    // Shows the error and goes on (OUT of an empty account item). true.
    bool warn(ScriptError e);
    // Continues after the first line whose first word is `label` (case
    // free); false (reported) when there is none.
    bool go_to(std::string_view label);
    // IF's two-line form: the first word of the next line ("" when there is
    // none), and moving there (the text after that word).
    std::string_view next_first_word() const;
    std::string_view move_to_next_line();
    void end() { ended_ = true; }

private:
    struct Line {
        char text[kLineMax + 1];
        uint8_t len;
        uint8_t word_len;  // the first word: starts at word_at
        uint8_t word_at;
        int16_t command;   // its command table index; -1 none
        bool comment;      // no word, or it begins with ";"
        bool label;        // one word with a ":" in it, not a command
    };
    void index_line(Line& l);
    void report(ScriptError e);

    ScriptEnv& env_;
    ScriptInString& in_;
    std::array<Line, kMaxLines> lines_{};
    int count_ = 0;
    int index_ = -1;
    int result_ = 1;
    bool ended_ = false;
    bool esc_stop_ = false;
    std::optional<ScriptError> error_;  // the last one fail() reported
    std::optional<int> exit_;           // EXIT's number
    std::string error_text_;
    int failed_line_ = 0;  // 1-based; 0 none
};
