// A simulated serial line between two file descriptors (pty masters, or a
// pipe pair to a program's stdio): each byte takes 10 bit times at the
// given speed, with an optional one-way delay, seeded faults (bit errors,
// dropped bytes, noise bursts) and flow back-pressure: a writer is held
// once the line and a 16-byte FIFO are full.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace linesim {

// Faults of one direction; rates are per byte.
struct Faults {
    double bit_error = 0;   // flip one random bit
    double drop = 0;        // the byte never arrives (its wire time passes)
    double burst = 0;       // start a burst: burst_len bytes replaced by noise
    int burst_len = 8;
    bool any() const { return bit_error > 0 || drop > 0 || burst > 0; }
};

struct Config {
    int baud = 0;               // 0: full speed, no pacing
    uint64_t delay_us = 0;      // one-way delay added to every byte, both ways
    Faults a_to_b, b_to_a;
    uint64_t seed = 1;
};

struct Stats {
    uint64_t bytes[2] = {0, 0};   // carried a->b, b->a
    uint64_t faults[2] = {0, 0};  // bytes damaged or dropped a->b, b->a
};

// One end: where bytes are read from and written to (the same fd for a pty
// master).
struct End {
    int rfd = -1;
    int wfd = -1;
};

class Relay {
public:
    Relay(End a, End b, Config cfg);
    ~Relay();  // stops
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    void start();
    void stop();
    Stats stats() const;

private:
    void run();
    End end_[2];
    Config cfg_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int wake_[2] = {-1, -1};
    std::atomic<uint64_t> bytes_[2] = {0, 0}, faults_[2] = {0, 0};
};

// A pty whose slave is kept open (so the master never reads a hang-up), in
// raw mode, master non-blocking.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    int master() const { return master_; }
    const std::string& slave_path() const { return slave_; }
    End end() const { return {master_, master_}; }

private:
    int master_ = -1, keep_ = -1;
    std::string slave_;
};

// Runs argv in dir with stdin, stdout and stderr on the tty at slave_path
// (stderr to /dev/null when quiet). Returns the pid.
pid_t spawn_on_tty(const std::vector<std::string>& argv, const std::string& slave_path,
                   const std::string& dir, bool quiet = true);
// The same with stdin, stdout (and stderr unless quiet) on an open fd, for
// instance one end of a socketpair.
pid_t spawn_on_fd(const std::vector<std::string>& argv, int fd, const std::string& dir,
                  bool quiet = true);
// A connected pair of stream sockets: fds[0] non-blocking for the relay,
// fds[1] blocking for a program's stdio.
bool socket_pair(int fds[2]);
// Waits up to ms for the child; its exit status, or -1 after killing it.
int wait_child(pid_t pid, int ms);

uint64_t now_us();

}  // namespace linesim
