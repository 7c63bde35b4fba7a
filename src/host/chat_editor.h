// The chat message as the operator edits it: up to 319 characters with a
// cursor, insert or overwrite, the previous message for recall, and what
// each key sends. No I/O: the chat window shows it, the line gets what a
// key asks to send.
#pragma once

#include <string>

class ChatEditor {
public:
    static constexpr int kMax = 319;
    // What a key did besides editing.
    struct Effect {
        bool beep = false;
        std::string send;  // bytes for the line, now
    };
    Effect key(unsigned char c, bool shift);  // a typed character
    Effect left();
    Effect right();
    Effect del();
    void toggle_insert() { insert_ = !insert_; }
    void reset() {
        text_.clear();
        cursor_ = 0;
        insert_ = false;
    }

    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    bool insert() const { return insert_; }
    const std::string& previous() const { return previous_; }

private:
    bool pair_before(int at) const {  // a CR LF pair ends at `at`
        return at >= 2 && text_[at - 1] == '\n' && text_[at - 2] == '\r';
    }
    bool pair_at(int at) const {
        return at + 1 < static_cast<int>(text_.size()) && text_[at] == '\r' && text_[at + 1] == '\n';
    }
    Effect put(const std::string& s);
    std::string text_;
    int cursor_ = 0;
    std::string previous_;
    bool insert_ = false;
};
