/*
 * Plays the far end of a transfer in virtual time. What the engine writes goes to sent_bytes,
 * which checks it against the current script step and queues that step's reply in pending_ under
 * its due time. Reads first call arrive, which moves due bytes to rx_. Only wait moves the clock,
 * so no real time passes.
 */
#include "xmodem_rig.h"

#include <stdexcept>

namespace xt {

void FakeLine::start() { sent_bytes(""); }

void FakeLine::arrive() {
    while (!pending_.empty() && pending_.begin()->first <= clock) {
        for (char c : pending_.begin()->second) rx_.push_back(static_cast<uint8_t>(c));
        pending_.erase(pending_.begin());
    }
}

int FakeLine::rx_count() {
    arrive();
    return static_cast<int>(rx_.size());
}

int FakeLine::getc() {
    arrive();
    if (rx_.empty()) return 0;
    int b = rx_.front();
    rx_.pop_front();
    return b;
}

int FakeLine::read(uint8_t* buf, int max) {
    arrive();
    int n = 0;
    while (n < max && !rx_.empty()) {
        buf[n++] = rx_.front();
        rx_.pop_front();
    }
    return n;
}

void FakeLine::sent_bytes(const std::string& s) {
    sent += s;
    unmatched += s;
    while (step < script.size() && mismatch.empty()) {
        const Step& st = script[step];
        // The engine may write a block in pieces: with expect "ABC", a sent "AB" waits for more,
        // while "AX" is a mismatch at once.
        if (unmatched.size() < st.expect.size()) {
            if (st.expect.compare(0, unmatched.size(), unmatched) != 0)
                mismatch = "step " + std::to_string(step);
            break;
        }
        if (unmatched.compare(0, st.expect.size(), st.expect) != 0) {
            mismatch = "step " + std::to_string(step);
            break;
        }
        unmatched.erase(0, st.expect.size());
        if (!st.reply.empty()) deliver_at(clock + st.delay_ms, st.reply);
        ++step;
    }
    if (on_send && !s.empty()) on_send(*this, s);
}

int FakeLine::putc(uint8_t b) {
    sent_bytes(std::string(1, static_cast<char>(b)));
    return 0;
}

int FakeLine::write(const uint8_t* buf, int len) {
    sent_bytes(std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(len)));
    return len;
}

void FakeLine::flush_rx() {
    // Bytes already due are dropped too; later ones stay in pending_.
    arrive();
    rx_.clear();
}

void FakeLine::wait(uint64_t deadline_ms) {
    if (++waits_ > 10'000'000) throw std::runtime_error("engine keeps waiting");
    arrive();
    if (!rx_.empty()) return;
    // Jumps to whichever comes first: at 1000, with a delivery due at 1500 and a deadline of 3000,
    // the clock goes to 1500.
    uint64_t next = pending_.empty() ? deadline_ms : std::min(deadline_ms, pending_.begin()->first);
    // With nothing pending and no deadline, nothing could end the wait.
    if (next == UINT64_MAX) throw std::runtime_error("wait for ever");
    if (next > clock) clock = next;
    arrive();
}

bool FakeStatus::saw(const std::string& s) const {
    for (auto& t : statuses)
        if (t == s) return true;
    return false;
}

std::string blk(int number, const std::string& data, int len, bool crc) {
    uint8_t out[xm::kMaxBlock];
    int n = xm::build_block(out, static_cast<uint8_t>(number),
                            reinterpret_cast<const uint8_t*>(data.data()),
                            static_cast<int>(data.size()), len, crc);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

std::string hdr(const std::string& name, long length, bool crc) {
    uint8_t d[128];
    xm::make_header(d, name, length);
    return blk(0, std::string(reinterpret_cast<char*>(d), 128), 128, crc);
}

std::string zero_hdr(bool crc) { return blk(0, std::string(128, '\0'), 128, crc); }

std::string bytes_of(int n, int seed) {
    std::string s;
    // Unsigned arithmetic wraps, so a seed gives the same bytes each time, and a shorter string is
    // the start of a longer one.
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>(x >> 16));
    }
    return s;
}

}  // namespace xt
