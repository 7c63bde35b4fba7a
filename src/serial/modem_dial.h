// The built-in modem's way out and in: a dial runs on a thread of its own
// (name resolution can take seconds and cannot be interrupted), so the
// program never waits for it; its end is signalled on a descriptor the
// modem polls. Also the listening socket for incoming calls.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "serial/modem_commands.h"

namespace serial {

struct DialJob {
    DialJob();
    ~DialJob();
    DialJob(const DialJob&) = delete;
    DialJob& operator=(const DialJob&) = delete;

    // Set before the thread starts.
    std::string host, port;
    int pause_ms = 0;  // the dial string's ',' pauses
    int wait_ms = 0;   // S7: how long the far end may take to answer
    bool quiet_answer = false;

    // Readable once the job is over.
    int done_fd = -1;
    // Written to give up (a hang-up, a key during dialing).
    int cancel_fd = -1;

    // The outcome, valid once done_fd is readable: a connected socket (the
    // taker owns it) or the result code a modem gives.
    std::atomic<bool> done{false};
    int fd = -1;
    ModemResult failure = ModemResult::NoCarrier;

    void cancel();
    bool cancelled() const;
};

// Starts the job's thread; the job lives until both sides let it go.
void dial_start(const std::shared_ptr<DialJob>& job);

// A listening socket for "[ADDR:]PORT" (loopback when no address is
// given), or -1 with the reason in *why.
int modem_listen(const std::string& where, std::string* why);

}  // namespace serial
