// The console of a headless run: nothing presented, no keys (a read of a
// key answers Esc), and standard input, when it is not a terminal, read
// into a buffer for the run to send on the line.
#pragma once

#include <string>

#include "platform/console.h"

class HeadlessConsole : public platform::Console {
public:
    // read_fd: the descriptor to read (standard input), -1 for none.
    explicit HeadlessConsole(int read_fd) : fd_(read_fd) {}
    int input_fd() const override;
    void pump() override;
    void present(platform::Screen& s) override;
    bool no_keys() const override { return true; }

    // What has been read and not yet taken.
    std::string take_input();
    bool input_ended() const { return fd_ < 0; }

    // At most this much is held: reading stops (and the wait no longer
    // looks at the descriptor) until the run has taken it.
    static constexpr size_t kHoldMax = 64 * 1024;

private:
    int fd_;
    std::string held_;
};
