// A far end that misbehaves, on 127.0.0.1, for tests and benchmarks: it
// sends one pattern again and again (a telnet option storm, a flood of
// terminal queries) through a small receive buffer and never reads what
// it is sent, or, told to, reads it all (the host that keeps reading, to
// compare with). As a host it listens and takes one connection (a telnet
// or TCP line, the built-in modem's dial); as a caller it connects (the
// built-in modem answering).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace rig {

class StormPeer {
public:
    struct Options {
        std::string prefix;   // sent once, first
        std::string pattern;  // then again and again, whole
        size_t total = 0;     // bytes to send (the prefix, then whole patterns); 0: until stop()
        bool reads = false;   // reads what it is sent (else never)
        int rcvbuf = 4096;    // its socket's receive buffer
    };

    StormPeer() = default;
    ~StormPeer() { stop(); }
    StormPeer(const StormPeer&) = delete;
    StormPeer& operator=(const StormPeer&) = delete;

    // Listens on a free port (port()); the storm starts once the program
    // connects. False when no socket could be had.
    bool host(const Options& o);
    // Connects to port and starts the storm at once.
    bool call(int port, const Options& o);
    int port() const { return port_; }

    size_t sent() const { return sent_.load(); }
    size_t received() const { return received_.load(); }
    bool connected() const { return connected_.load(); }
    // The total has been sent, or the connection ended.
    bool finished() const { return finished_.load(); }
    // Ends the storm and closes the connection (idempotent).
    void stop();

private:
    bool begin(const Options& o);
    void run(int fd, bool accept_first);
    Options opt_;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<size_t> sent_{0}, received_{0};
    std::atomic<bool> connected_{false}, finished_{false};
};

// The resident set of this process, in bytes (/proc/self/status VmRSS).
size_t resident_bytes();

}  // namespace rig
