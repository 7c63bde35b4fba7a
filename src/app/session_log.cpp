/*
 * Cuts each direction of the line into text lines and appends them, stamped and marked, to the log
 * file. Bytes from received and sent go through feed, which gathers them in that direction's Side
 * until a line ends; write_line then puts the lines out in order through emit.
 */
#include "app/session_log.h"

#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <ctime>

bool SessionLog::open(const std::string& path, bool with_sent, std::string* error) {
    // An earlier log is finished first, so its open lines go to its own file and not to the new
    // one.
    close();
    f_ = std::fopen(path.c_str(), "ae");
    if (!f_) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    with_sent_ = with_sent;
    return true;
}

void SessionLog::close() {
    if (!f_) return;
    if (rx_.open) emit(rx_, '<');
    if (tx_.open) emit(tx_, '>');
    std::fclose(f_);
    f_ = nullptr;
}

std::string SessionLog::stamp() {
    if (clock) return clock();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    char buf[40];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    // strftime's count is where the milliseconds go: 123456 microseconds add ".123".
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

// The stamp is the time of writing, not of the line's first byte. Nothing is flushed here;
// write_line does that once for both sides.
void SessionLog::emit(Side& side, char mark) {
    const std::string head = stamp() + ' ' + mark + ' ';
    std::fwrite(head.data(), 1, head.size(), f_);
    std::fwrite(side.text.data(), 1, side.text.size(), f_);
    std::fputc('\n', f_);
    side.text.clear();
    side.open = false;
}

void SessionLog::write_line(Side& side, char mark) {
    // The other side's open line goes first: it began earlier.
    Side& other = &side == &rx_ ? tx_ : rx_;
    if (other.open) emit(other, mark == '<' ? '>' : '<');
    // This runs even when the side holds no text, so an empty line is logged too.
    emit(side, mark);
    std::fflush(f_);
}

// after_cr lives in the Side, so a CR LF split between two calls is still one end. Sent "ls" CR LF
// writes "ls" at the CR and skips the LF; received, the CR is held as text and removed at the LF.
void SessionLog::feed(Side& side, char mark, const uint8_t* p, int n, bool cr_ends) {
    for (int i = 0; i < n; ++i) {
        const char c = static_cast<char>(p[i]);
        if (c == '\n' && side.after_cr) {  // the LF of a CR LF that ended the line
            side.after_cr = false;
            continue;
        }
        side.after_cr = false;
        if (c == '\n' || (cr_ends && c == '\r')) {
            // A received line's CR before its LF is part of its end.
            if (!side.text.empty() && side.text.back() == '\r') side.text.pop_back();
            side.after_cr = c == '\r';
            write_line(side, mark);
            continue;
        }
        side.text.push_back(c);
        side.open = true;
    }
}

void SessionLog::received(const uint8_t* p, int n) {
    if (f_) feed(rx_, '<', p, n, false);
}

void SessionLog::sent(const uint8_t* p, int n) {
    if (f_ && with_sent_) feed(tx_, '>', p, n, true);
}
