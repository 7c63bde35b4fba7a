/*
 * Tells the main thread when the way to a device path may have changed, and helps it judge what is
 * there now. start sets up inotify and a stop pipe, places the watches and starts a thread; run
 * sleeps in poll, renews the watches on a relevant event, then raises changed_ and wakes the
 * program. node_at, same_node and node_refusal take no part in the watching: they take and compare
 * snapshots of a path. Once started, only the thread touches watches_, until stop has joined it.
 */
#include "serial/replug_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/idle.h"

namespace serial {
namespace {

std::string dir_of(const std::string& p) {
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string base_of(const std::string& p) {
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool is_dir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// IN_ATTRIB is included because a new node may get its permissions only after it is created.
// IN_DELETE_SELF and IN_MOVE_SELF report the loss of the watched directory itself.
constexpr uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

NodeId node_at(const std::string& path) {
    NodeId n;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return n;
    n.present = true;
    n.chr = S_ISCHR(st.st_mode);
    n.dev = st.st_dev;
    n.ino = st.st_ino;
    struct stat ls {};
    if (lstat(path.c_str(), &ls) == 0) n.link_ino = ls.st_ino;
    if (n.chr) {
        n.rdev = st.st_rdev;
        n.major = major(st.st_rdev);
        n.pty = n.major >= 136 && n.major <= 143;
    }
    return n;
}

bool same_node(const NodeId& a, const NodeId& b) {
    return a.present && b.present && a.dev == b.dev && a.ino == b.ino && a.rdev == b.rdev &&
           a.link_ino == b.link_ino;
}

std::string node_refusal(const NodeId& now, const NodeId& was) {
    if (!now.present) return "nothing";
    if (!now.chr) return "not a device";
    if (!was.present) return "";
    // Pty slaves spread over eight majors, so two of them may differ in major and still be the
    // same kind; for other devices a changed major is refused.
    if (now.pty != was.pty || (!now.pty && now.major != was.major)) return "another kind of device";
    return "";
}

int ReplugWatch::watch_dir(const std::string& dir, const std::string& child) {
    int wd = inotify_add_watch(fd_, dir.c_str(), kMask);
    // Two names in one directory get the same wd from inotify, so watches_ may hold that wd twice
    // with different children.
    if (wd >= 0) watches_.push_back({wd, child});
    return wd;
}

// The nearest directory on the way to each name that exists, watched for
// the name below it: a directory that went with the device (udev removes
// /dev/serial/by-id with the last adapter) is watched from its parent.
void ReplugWatch::arm() {
    for (const Watch& w : watches_) inotify_rm_watch(fd_, w.wd);
    watches_.clear();
    auto chain = [&](const std::string& p) {
        std::string dir = dir_of(p), child = base_of(p);
        // With /dev/serial gone, /dev/serial/by-id/x climbs to /dev, watched for "serial". When
        // that name appears, the next arm gets further down the path.
        for (int depth = 0; depth < 64 && !is_dir(dir) && dir != "/"; ++depth) {
            child = base_of(dir);
            dir = dir_of(dir);
        }
        watch_dir(dir, child);
    };
    chain(path_);
    // A link (a by-id name, a pty's link) is watched at its target too.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        ssize_t n = readlink(path_.c_str(), buf, sizeof buf - 1);
        if (n > 0) {
            std::string target(buf, static_cast<size_t>(n));
            if (target[0] != '/') target = dir_of(path_) + "/" + target;
            chain(target);
        }
    }
}

bool ReplugWatch::start(const std::string& path) {
    stop();
    path_ = path;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    arm();
    changed_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void ReplugWatch::stop() {
    if (thread_.joinable()) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(stop_[1], &c, 1);
        // The thread must have ended before the descriptors it polls are closed below.
        thread_.join();
    }
    for (int& f : stop_) {
        if (f >= 0) ::close(f);
        f = -1;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    watches_.clear();
    changed_ = false;
}

void ReplugWatch::run() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) continue;
        bool relevant = false;
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            // Events were lost, and one of them may have concerned the path.
            if ((ev->mask & IN_Q_OVERFLOW) != 0) relevant = true;
            // Only the current watches count: removing the old ones at
            // arm() brings their IN_IGNORED.
            for (const Watch& w : watches_) {
                // A stale IN_IGNORED counted here would make arm run again and bring more of them,
                // without end.
                if (w.wd != ev->wd) continue;
                if ((ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) relevant = true;
                else if (ev->len > 0 && w.child == ev->name) relevant = true;
            }
        }
        if (!relevant) continue;
        // The watches are renewed before changed_ is set, so they are already in place when the
        // main thread goes to look at the path.
        arm();
        events_.fetch_add(1);
        changed_ = true;
        platform::wake();
    }
}

}  // namespace serial
