/*
 * Edits the message being composed and reports what the caller must do about it. Each key changes
 * the text and cursor and returns an Effect holding a beep, bytes to send, or neither; nothing is
 * sent from here. A line break is stored as two bytes but moved over and deleted as one. The last
 * message sent is kept so that it can be recalled.
 */
#include "host/chat_editor.h"

#include <algorithm>

namespace {

constexpr unsigned char kCtrlC = 3, kCtrlQ = 17, kCtrlS = 19, kBS = 8, kCR = 13;

}  // namespace

ChatEditor::Effect ChatEditor::put(const std::string& s) {
    Effect e;
    const int room = kMax - static_cast<int>(text_.size());
    // Text goes in whole or not at all: with room for one byte, a line break is refused with a
    // beep. The test comes before the choice of mode, so a full message refuses overwriting too.
    if (static_cast<int>(s.size()) > room || room <= 0) {
        e.beep = true;
        return e;
    }
    const int size = static_cast<int>(text_.size());
    if (insert_ || cursor_ >= size) {
        text_.insert(static_cast<size_t>(cursor_), s);
    } else {
        // Overwriting a line break overwrites both of its bytes.
        const int n = pair_at(cursor_) ? 2 : 1;
        text_.replace(static_cast<size_t>(cursor_), static_cast<size_t>(n), s);
    }
    cursor_ += static_cast<int>(s.size());
    return e;
}

ChatEditor::Effect ChatEditor::key(unsigned char c, bool shift) {
    Effect e;
    switch (c) {
        case kCtrlC:
        case kCtrlQ:
        case kCtrlS:
            e.send.assign(1, static_cast<char>(c));
            return e;
        case kBS:
            if (cursor_ == 0) {
                e.beep = true;
                return e;
            }
            {
                const int n = pair_before(cursor_) ? 2 : 1;
                text_.erase(static_cast<size_t>(cursor_ - n), static_cast<size_t>(n));
                cursor_ -= n;
            }
            return e;
        case kCR:
            if (shift) {
                const bool was = insert_;
                // Insert mode is forced for the moment so that the break pushes the text along
                // instead of replacing the character under the cursor.
                insert_ = true;
                e = put("\r\n");
                insert_ = was;
                return e;
            }
            // The break goes at the end of the message wherever the cursor stands, and without a
            // check for room.
            text_ += "\r\n";
            e.send = text_;
            previous_ = text_;
            text_.clear();
            cursor_ = 0;
            return e;
        case '|': {
            // Recall: the previous message from the cursor's place on.
            if (cursor_ >= static_cast<int>(previous_.size())) return e;
            // With "hello" sent before and the cursor at 2 in "hexx", the text becomes "hello"
            // plus its line break: what followed the cursor is replaced.
            std::string tail = previous_.substr(static_cast<size_t>(cursor_));
            text_.resize(static_cast<size_t>(cursor_));
            if (static_cast<int>(text_.size() + tail.size()) > kMax) tail.resize(kMax - text_.size());
            text_ += tail;
            cursor_ = static_cast<int>(text_.size());
            return e;
        }
        case '~':
            // Sends only the part before the cursor, without a line break. With the cursor at 3 in
            // "abcdef", "abc" goes out and "def" stays. At 0 nothing is sent and the recalled
            // message becomes empty.
            e.send = text_.substr(0, static_cast<size_t>(cursor_));
            previous_ = e.send;
            text_.erase(0, static_cast<size_t>(cursor_));
            cursor_ = 0;
            return e;
        default:
            if (static_cast<int>(text_.size()) > kMax - 1) {
                e.beep = true;
                return e;
            }
            return put(std::string(1, static_cast<char>(c)));
    }
}

ChatEditor::Effect ChatEditor::left() {
    Effect e;
    if (cursor_ == 0) {
        e.beep = true;
        return e;
    }
    // Steps over both bytes of a break, so that the cursor does not stop between them.
    cursor_ -= pair_before(cursor_) ? 2 : 1;
    return e;
}

ChatEditor::Effect ChatEditor::right() {
    Effect e;
    if (cursor_ >= static_cast<int>(text_.size())) {
        e.beep = true;
        return e;
    }
    cursor_ += pair_at(cursor_) ? 2 : 1;
    return e;
}

ChatEditor::Effect ChatEditor::del() {
    Effect e;
    if (cursor_ >= static_cast<int>(text_.size())) {
        e.beep = true;
        return e;
    }
    text_.erase(static_cast<size_t>(cursor_), pair_at(cursor_) ? 2 : 1);
    return e;
}
