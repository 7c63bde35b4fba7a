/*
 * Feeds the line's bytes to the decoder and hands its events to the engine one at a time. Input is
 * taken from front_ first, then from buf_, which is refilled from the line only when both are used
 * up. Output by send also feeds a model of how much the line still has to carry, which queued
 * drains as time passes.
 */
#include "xfer/zmodem_link.h"

namespace zm {

// Stops at the first event and leaves the later bytes where they are: after a header the caller
// must be able to call expect_data before the subpacket's first byte is decoded. TimedOut here
// only means that the bytes at hand ran out.
Got Link::decode() {
    using E = Decoder::Event;
    while (front_pos_ < front_.size() || pos_ < len_) {
        const uint8_t c = front_pos_ < front_.size() ? static_cast<uint8_t>(front_[front_pos_++])
                                                     : buf_[pos_++];
        // Asked before feed, which may change the state with this very byte.
        const bool hunting = !dec.in_data();
        switch (dec.feed(c)) {
        case E::None:
            if (hunting) ++skipped_;
            break;
        case E::Header: skipped_ = 0; return Got::Header;
        case E::BadHeader: return Got::BadHeader;
        case E::Data: return Got::Data;
        case E::BadData: return Got::BadData;
        case E::Cancel: return Got::Cancel;
        }
    }
    if (front_pos_ >= front_.size()) {
        front_.clear();
        front_pos_ = 0;
    }
    return Got::TimedOut;
}

// Overwrites buf_ from its start, so it may be called only when everything in it has been taken.
bool Link::fill() {
    XferLine& line = env_.line;
    if (line.rx_count() <= 0) return false;
    int n = line.read(buf_, sizeof buf_);
    if (n <= 0) return false;
    pos_ = 0;
    len_ = n;
    return true;
}

Got Link::poll() {
    for (;;) {
        Got g = decode();
        if (g != Got::TimedOut) return g;
        if (!fill()) return Got::TimedOut;
    }
}

Got Link::next(uint64_t timeout_ms) {
    XferLine& line = env_.line;
    const uint64_t deadline = line.now_ms() + timeout_ms;
    for (;;) {
        // Decoding comes before the checks for cancel, close and time, so a frame that has already
        // arrived is still delivered.
        Got g = decode();
        if (g != Got::TimedOut) return g;
        if (env_.status.cancel_requested()) return Got::UserCancel;
        if (fill()) continue;
        if (line.closed() && line.rx_count() <= 0) {
            closed_ = true;
            return Got::Closed;
        }
        if (line.now_ms() >= deadline) return Got::TimedOut;
        line.wait(deadline);
    }
}

void Link::push_front(const std::string& bytes) {
    front_.append(bytes);
}

namespace {

long long chars_per_second(XferLine& line) {
    const int code = line.baud_code();
    // A code of 96 gives 960 characters a second; a code of zero or less counts as 10, so the
    // model still drains.
    return code > 0 ? code * 10LL : 10;
}

}  // namespace

void Link::send(const std::string& bytes) {
    // Drains the model up to now before the new bytes are added; otherwise the time already passed
    // would count against them.
    queued();
    model_ += static_cast<long long>(bytes.size());
    env_.line.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

long long Link::queued() {
    const uint64_t now = env_.line.now_ms();
    const long long gone = static_cast<long long>(now - model_at_) * chars_per_second(env_.line) / 1000;
    // At 960 a second 1 ms gives 0 bytes and 50 ms give 48. The clock moves only when a whole byte
    // has gone, so calls in quick succession still add up.
    if (gone > 0) {
        model_ = model_ > gone ? model_ - gone : 0;
        model_at_ = now;
    }
    const long long told = env_.line.tx_pending();
    return by_speed && model_ > told ? model_ : told;
}

void Link::send_hex(const Header& h) {
    std::string out;
    put_hex_header(out, h);
    send(out);
}

void Link::send_bin(const Header& h) {
    std::string out;
    put_bin_header(out, h, crc32, esc);
    send(out);
}

void Link::send_cancel() {
    // Written straight to the line, past the speed model. Eight is more than the five in a row
    // that a decoder like ours needs.
    static const uint8_t seq[18] = {CAN, CAN, CAN, CAN, CAN, CAN, CAN, CAN,
                                    8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    env_.line.write(seq, sizeof seq);
}

void Link::drop_input() {
    pos_ = len_ = 0;
    front_.clear();
    front_pos_ = 0;
    env_.line.flush_rx();
}

int Link::peek_raw(uint64_t timeout_ms) {
    XferLine& line = env_.line;
    const uint64_t deadline = line.now_ms() + timeout_ms;
    for (;;) {
        if (front_pos_ < front_.size()) return static_cast<uint8_t>(front_[front_pos_]);
        if (pos_ < len_) return buf_[pos_];
        if (fill()) continue;
        if (line.now_ms() >= deadline || line.closed()) return -1;
        line.wait(deadline);
    }
}

void Link::skip_raw() {
    // Does nothing when no byte is held, so it belongs after a peek_raw that found one.
    if (front_pos_ < front_.size()) ++front_pos_;
    else if (pos_ < len_) ++pos_;
}

void Link::hand_back_rest() {
    // What is left of front_ comes before buf_, the order in which it would have been decoded.
    std::string rest = front_.substr(front_pos_);
    rest.append(reinterpret_cast<const char*>(buf_ + pos_), static_cast<size_t>(len_ - pos_));
    front_.clear();
    front_pos_ = 0;
    pos_ = len_ = 0;
    if (!rest.empty())
        env_.line.hand_back(reinterpret_cast<const uint8_t*>(rest.data()), static_cast<int>(rest.size()));
}

}  // namespace zm
