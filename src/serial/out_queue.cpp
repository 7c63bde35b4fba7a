/*
 * Holds the unsent bytes in one string with a moving head, and beside it a record of the answers
 * that have not begun to go out. The sent and queued totals are positions in the same stream,
 * which lets a record be dropped once sending passes its start.
 */
#include "serial/out_queue.h"

namespace serial {

void OutQueue::data(std::string_view bytes) {
    buf_.append(bytes);
    queued_total_ += bytes.size();
}

bool OutQueue::answer(std::string_view bytes) {
    if (bytes.empty()) return true;
    forget_sent_answers();
    if (waiting_bytes_ + bytes.size() > kAnswerRoom || waiting_set_.count(std::string(bytes)) != 0) {
        ++dropped_;
        return false;
    }
    // The start position must be taken before data() moves queued_total_ on.
    waiting_.emplace_back(queued_total_, bytes);
    waiting_set_.emplace(bytes);
    waiting_bytes_ += bytes.size();
    data(bytes);
    return true;
}

void OutQueue::sent(size_t n) {
    if (n > size()) n = size();
    head_ += n;
    sent_total_ += n;
    if (head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    } else if (head_ >= buf_.size() / 2 && head_ >= 4096) {
        // Erasing moves the unsent rest, so it waits until a large share has gone out.
        buf_.erase(0, head_);
        head_ = 0;
    }
}

bool OutQueue::answers_full() {
    forget_sent_answers();
    return waiting_bytes_ + kLongestAnswer > kAnswerRoom;
}

// An answer that has begun to go out no longer waits: an equal one later
// is queued again.
void OutQueue::forget_sent_answers() {
    // An answer starting at 10 still waits when 10 bytes are sent, and is forgotten at 11.
    while (!waiting_.empty() && waiting_.front().first < sent_total_) {
        waiting_bytes_ -= waiting_.front().second.size();
        waiting_set_.erase(waiting_.front().second);
        waiting_.pop_front();
    }
}

void OutQueue::clear() {
    std::string().swap(buf_);
    head_ = 0;
    sent_total_ = queued_total_ = 0;
    std::deque<std::pair<uint64_t, std::string>>().swap(waiting_);
    std::unordered_set<std::string>().swap(waiting_set_);
    waiting_bytes_ = 0;
}

}  // namespace serial
