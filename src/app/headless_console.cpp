#include "app/headless_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/idle.h"

int HeadlessConsole::input_fd() const { return held_.size() < kHoldMax ? fd_ : -1; }

void HeadlessConsole::pump() {
    while (fd_ >= 0 && held_.size() < kHoldMax) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            fd_ = -1;  // the end (or an error): nothing more comes
            return;
        }
        held_.append(buf, static_cast<size_t>(n));
        // A wait that pumped this must not sleep on it: the run sends it.
        platform::wake();
    }
}

void HeadlessConsole::present(platform::Screen& s) {
    s.row_dirty.fill(false);
    s.cursor_dirty = false;
}

std::string HeadlessConsole::take_input() {
    std::string out;
    out.swap(held_);
    return out;
}
