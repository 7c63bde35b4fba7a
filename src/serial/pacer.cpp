/*
 * Sends a text in steps: the caller passes the time, and each step sends what is due and returns
 * when to call again. Without pacing, one step hands over everything. Otherwise the end of a line
 * sets the next due time and, if asked for, an echo wait that must end before more is sent.
 */
#include "serial/pacer.h"

#include "serial/com.h"
#include "settings/conf.h"

namespace serial {

Pacing port_pacing(int port) {
    Pacing p;
    p.char_ms = conf().number(ConfKey::ComCharDelay, port);
    p.line_ms = conf().number(ConfKey::ComLineDelay, port);
    p.echo_ms = conf().number(ConfKey::ComEchoWait, port);
    return p;
}

bool PacedSend::line_end_at(size_t i) const {
    if (bytes_[i] == '\n') return true;
    return bytes_[i] == '\r' && (i + 1 >= bytes_.size() || bytes_[i + 1] != '\n');
}

int64_t PacedSend::step(uint64_t now) {
    if (done()) return 0;
    if (echo_until_ > 0) {
        // The echo: as many bytes back as the line had (a host that echoes
        // CR as CR LF sends more), or the time-out.
        if (com_received() < echo_target_ && now < echo_until_) return static_cast<int64_t>(echo_until_);
        echo_until_ = 0;
    }
    if (now < due_) return static_cast<int64_t>(due_);
    if (!pacing_.any()) {
        const int w = com_write(reinterpret_cast<const uint8_t*>(bytes_.data() + pos_), static_cast<int>(bytes_.size() - pos_));
        if (w < 0) return -2;
        pos_ = bytes_.size();
        return 0;
    }
    // Counted before the line's first byte goes, so echoes that arrive while the line is still
    // being sent count too.
    if (pos_ == line_start_) line_received_ = com_received();
    // Without a character delay the whole line goes in one write.
    size_t end = pos_;
    if (pacing_.char_ms == 0) {
        while (end < bytes_.size() && !line_end_at(end)) ++end;
        // The last line may have no line end; stepping back keeps end on the last byte.
        if (end == bytes_.size()) --end;
    }
    const int n = static_cast<int>(end - pos_ + 1);
    if (com_write(reinterpret_cast<const uint8_t*>(bytes_.data() + pos_), n) < 0) return -2;
    pos_ = end + 1;
    if (line_end_at(end)) {
        due_ = now + static_cast<uint64_t>(pacing_.line_ms > 0 ? pacing_.line_ms : pacing_.char_ms);
        if (pacing_.echo_ms > 0) {
            // If 100 bytes had come in when a 6 byte line began, the echo is complete at 106.
            echo_target_ = line_received_ + (pos_ - line_start_);
            echo_until_ = now + static_cast<uint64_t>(pacing_.echo_ms);
        }
        line_start_ = pos_;
    } else {
        due_ = now + static_cast<uint64_t>(pacing_.char_ms);
    }
    if (done()) return 0;
    return static_cast<int64_t>(echo_until_ > due_ ? echo_until_ : due_);
}

}  // namespace serial
