// What a connection's far end has not taken yet: the program's data as
// encoded for the line, and the telnet answers to what the far end asked.
// A far end that asks and never reads cannot make it grow: an answer is
// queued whole or dropped whole, dropped when the answers waiting would
// pass kAnswerRoom and when an equal answer is still waiting (a storm of
// the same request gets one answer); while the answers fill the room the
// device stops reading the far end (answers_full). The writer adds data
// only once the queue has been sent, as a transmitter takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace serial {

class OutQueue {
public:
    // Answers waiting at most: a few dozen real negotiations fit many times.
    static constexpr size_t kAnswerRoom = 4096;
    // The longest answer the telnet codec gives (a terminal type), so that
    // a queue that is not full takes the next one.
    static constexpr size_t kLongestAnswer = 64;

    // Data for the far end: always queued.
    void data(std::string_view bytes);
    // One answer, whole: true when queued.
    bool answer(std::string_view bytes);

    bool empty() const { return head_ == buf_.size(); }
    size_t size() const { return buf_.size() - head_; }
    // The bytes to send next, size() of them.
    const char* front() const { return buf_.data() + head_; }
    // The far end's socket took n of them.
    void sent(size_t n);

    // Answers wait to the end of the room: read the far end no further
    // until it takes some.
    bool answers_full();
    uint64_t answers_dropped() const { return dropped_; }

    // Forgets everything and gives its memory back (the line has closed).
    void clear();

private:
    void forget_sent_answers();

    std::string buf_;  // from head_ on
    size_t head_ = 0;
    uint64_t sent_total_ = 0;  // bytes sent since the last clear()
    uint64_t queued_total_ = 0;
    // The answers none of whose bytes has gone out yet, in queue order
    // (with where each starts in the stream), and the same as a set to
    // look them up.
    std::deque<std::pair<uint64_t, std::string>> waiting_;
    std::unordered_set<std::string> waiting_set_;
    size_t waiting_bytes_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace serial
