// Waiting for a device path to come back (a USB adapter plugged in again,
// a pty's link made anew): an inotify watch on the directories on the way
// to the path (the nearest one that exists, and the link's target's), read
// by a thread of its own that sleeps in poll() and wakes the program when
// something there changes. Nothing polls on a timer, so a line that stays
// away costs no CPU.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace serial {

// What a path leads to now (links followed).
struct NodeId {
    bool present = false;  // something is there
    bool chr = false;      // a character device
    bool pty = false;      // a pty slave (Unix98: majors 136..143)
    unsigned major = 0;
    dev_t rdev = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    ino_t link_ino = 0;  // the name itself (a link made anew is another)
};
// The same node reached through the same name (a device that never went).
bool same_node(const NodeId& a, const NodeId& b);
NodeId node_at(const std::string& path);
// Why what is at the path now must not be opened as the line that was
// there before (was.present false: nothing was known, any character device
// will do): "" when it may be; else what it is ("a regular file",
// "another kind of device").
std::string node_refusal(const NodeId& now, const NodeId& was);

class ReplugWatch {
public:
    ReplugWatch() = default;
    ~ReplugWatch() { stop(); }
    ReplugWatch(const ReplugWatch&) = delete;
    ReplugWatch& operator=(const ReplugWatch&) = delete;

    // Starts watching path; the first take_change() then says true, so a
    // device that came back before the watch began is seen. False when
    // inotify is not available.
    bool start(const std::string& path);
    void stop();
    bool active() const { return thread_.joinable(); }
    const std::string& path() const { return path_; }
    // Main thread: whether anything changed on the way to the path since
    // the last call.
    bool take_change() { return changed_.exchange(false); }
    // Events seen (tests, the benchmark).
    uint64_t events() const { return events_.load(); }

private:
    void run();
    void arm();  // the watch thread (and start): watches on the way to path_
    int watch_dir(const std::string& dir, const std::string& child);

    std::string path_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> changed_{false};
    std::atomic<uint64_t> events_{0};
    // Each watch and the name in its directory that leads to the path
    // (watch thread only once started).
    struct Watch {
        int wd;
        std::string child;
    };
    std::vector<Watch> watches_;
};

}  // namespace serial
