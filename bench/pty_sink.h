// A pty whose far end is read and thrown away, as a fast terminal would.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

// A background thread drains the master side from construction to destruction, so writers to
// slave() are not left blocked on a full pty buffer.
class PtySink {
public:
    PtySink() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
        reader_ = std::thread([this] {
            char buf[65536];
            while (!done_) {
                pollfd p{master_, POLLIN, 0};
                // The 50 ms timeout lets an idle thread recheck done_; a bare read could block
                // forever and hang the destructor's join.
                if (poll(&p, 1, 50) > 0 && read(master_, buf, sizeof buf) > 0) {
                }
            }
        });
    }
    ~PtySink() {
        done_ = true;
        // Join before closing, since the thread polls master_ until it exits.
        reader_.join();
        close(slave_);
        close(master_);
    }
    PtySink(const PtySink&) = delete;
    PtySink& operator=(const PtySink&) = delete;
    int slave() const { return slave_; }

private:
    int master_ = -1, slave_ = -1;
    std::atomic<bool> done_{false};
    std::thread reader_;
};
