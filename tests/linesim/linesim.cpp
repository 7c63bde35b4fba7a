/*
 * Simulates a serial line between two descriptors and starts the programs that talk over it. A
 * relay thread reads each end, applies faults, stamps every byte with an arrival time and queues
 * it in a lane; once that time passes, the byte moves to an output string and is written to the
 * other end. Pacing works by not reading while the transmitter is too far ahead, so the writer's
 * own buffer fills and holds it. The thread sleeps in ppoll until the next arrival, descriptor
 * activity or a byte on the wake pipe. The remaining functions set up ptys and sockets, launch
 * children on them and reap them.
 */
#include "linesim/linesim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <random>
#include <stdexcept>

namespace linesim {

// Monotonic, so a change of the system date cannot disturb deadlines or arrival times.
uint64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

namespace {

constexpr size_t kFifo = 16;

struct InFlight {
    uint64_t at;  // arrival time
    uint8_t byte;
    // A dropped byte stays in the queue until its time comes and is then discarded.
    bool dropped;
};

// One direction of the line.
struct Lane {
    std::deque<InFlight> q;
    uint64_t wire_free = 0;  // when the transmitter can start the next byte
    // Noise bytes still to come in the current burst.
    int burst_left = 0;
    std::string out;  // arrived, not yet written to the destination
};

}  // namespace

Relay::Relay(End a, End b, Config cfg) : end_{a, b}, cfg_(cfg) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
}

Relay::~Relay() {
    stop();
    close(wake_[0]);
    close(wake_[1]);
}

void Relay::start() { thread_ = std::thread([this] { run(); }); }

void Relay::stop() {
    // Makes a second call harmless, as when the destructor follows an explicit stop.
    if (!thread_.joinable()) return;
    // Set before the wake byte is written, so the thread finds the flag when ppoll returns.
    stop_ = true;
    char c = 1;
    [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    thread_.join();
}

Stats Relay::stats() const {
    Stats s;
    // Each counter is atomic, but they are read one by one; while the relay runs they may belong
    // to slightly different moments.
    for (int i = 0; i < 2; ++i) s.bytes[i] = bytes_[i], s.faults[i] = faults_[i];
    return s;
}

void Relay::run() {
    // The default timer slack, about 50 us, would be large beside a byte time of 87 us.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    std::mt19937_64 rng(cfg_.seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    Lane lane[2];
    const Faults* faults[2] = {&cfg_.a_to_b, &cfg_.b_to_a};
    const uint64_t byte_us = cfg_.baud > 0 ? 10'000'000ull / static_cast<uint64_t>(cfg_.baud) : 0;
    // Sub-microsecond remainders of the byte time, carried so the average
    // rate is exact.
    const uint64_t byte_ns = cfg_.baud > 0 ? 10'000'000'000ull / static_cast<uint64_t>(cfg_.baud) : 0;
    // At 115200 baud a byte takes 86805 ns: the first lasts 86 us and leaves 805 ns, the second
    // makes 87610 and lasts 87 us.
    uint64_t ns_acc[2] = {0, 0};
    (void)byte_us;

    while (!stop_) {
        uint64_t now = now_us();
        // Room for the wake pipe plus a read and a write entry per direction.
        pollfd fds[5];
        int idx_read[2] = {-1, -1}, idx_write[2] = {-1, -1};
        int n = 0;
        fds[n++] = {wake_[0], POLLIN, 0};
        uint64_t next_event = UINT64_MAX;
        for (int d = 0; d < 2; ++d) {
            Lane& l = lane[d];
            // Move arrived bytes to the output.
            while (!l.q.empty() && l.q.front().at <= now) {
                if (!l.q.front().dropped) l.out.push_back(static_cast<char>(l.q.front().byte));
                l.q.pop_front();
            }
            if (!l.q.empty()) next_event = std::min(next_event, l.q.front().at);
            // The transmitter takes more when its FIFO has room.
            bool room = cfg_.baud == 0 ? l.out.size() < 65536
                                       : l.wire_free <= now + kFifo * byte_ns / 1000;
            if (room) {
                idx_read[d] = n;
                fds[n++] = {end_[d].rfd, POLLIN, 0};
            } else {
                // Wake when the backlog has shrunk to 16 byte times. On a paced line wire_free is
                // beyond that point here, so the subtraction cannot wrap.
                next_event = std::min(next_event, l.wire_free - kFifo * byte_ns / 1000);
            }
            if (!l.out.empty()) {
                idx_write[d] = n;
                fds[n++] = {end_[1 - d].wfd, POLLOUT, 0};
            }
        }
        // Microsecond timing: at 115200 baud a byte lasts 87 us.
        timespec ts{};
        // Stays null when nothing is pending, and ppoll then waits for a descriptor without a
        // limit.
        timespec* tp = nullptr;
        if (next_event != UINT64_MAX) {
            uint64_t us = next_event > now ? next_event - now : 0;
            ts.tv_sec = static_cast<time_t>(us / 1000000);
            ts.tv_nsec = static_cast<long>(us % 1000000) * 1000;
            tp = &ts;
        }
        ppoll(fds, static_cast<nfds_t>(n), tp, nullptr);
        if (fds[0].revents & POLLIN) {
            char buf[16];
            // Emptied so that the pipe does not keep ppoll returning at once.
            while (read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        // Read again because ppoll may have slept; the old value would start bytes in the past.
        now = now_us();
        for (int d = 0; d < 2; ++d) {
            Lane& l = lane[d];
            if (idx_read[d] >= 0 && (fds[idx_read[d]].revents & POLLIN)) {
                size_t want = cfg_.baud == 0 ? 4096 : kFifo;
                if (cfg_.baud > 0 && l.wire_free > now) {
                    uint64_t ahead = (l.wire_free - now) * 1000 / byte_ns;
                    // Takes what the FIFO has room for. At 115200 baud, 500 us of backlog is 5
                    // whole bytes, so 11 more are read. The minimum of 1 avoids a zero-length
                    // read.
                    want = ahead >= kFifo ? 1 : kFifo - ahead;
                }
                uint8_t buf[4096];
                ssize_t got = read(end_[d].rfd, buf, want);
                for (ssize_t i = 0; i < got; ++i) {
                    uint8_t b = buf[i];
                    bool dropped = false;
                    const Faults& f = *faults[d];
                    if (f.any()) {
                        bool hit = false;
                        if (l.burst_left > 0) {
                            --l.burst_left;
                            b = static_cast<uint8_t>(rng());
                            hit = true;
                        } else if (f.burst > 0 && uni(rng) < f.burst) {
                            // This byte is the first of the burst, hence one less to come.
                            l.burst_left = f.burst_len - 1;
                            b = static_cast<uint8_t>(rng());
                            hit = true;
                        }
                        if (f.bit_error > 0 && uni(rng) < f.bit_error) {
                            b = static_cast<uint8_t>(b ^ (1u << (rng() % 8)));
                            hit = true;
                        }
                        if (f.drop > 0 && uni(rng) < f.drop) dropped = hit = true;
                        // Counted once per byte, even if several faults strike it.
                        if (hit) ++faults_[d];
                    }
                    ++bytes_[d];
                    // After an idle spell the byte starts now; otherwise it follows directly on
                    // the one before.
                    uint64_t start = std::max(l.wire_free, now);
                    ns_acc[d] += byte_ns;
                    uint64_t dur = ns_acc[d] / 1000;
                    ns_acc[d] %= 1000;
                    l.wire_free = start + dur;
                    // The delay is the same for each byte, so the queue stays in arrival order and
                    // looking at its front is enough.
                    l.q.push_back({l.wire_free + cfg_.delay_us, b, dropped});
                }
            }
            if (idx_write[d] >= 0 && (fds[idx_write[d]].revents & POLLOUT)) {
                ssize_t w = write(end_[1 - d].wfd, l.out.data(), l.out.size());
                // A short write keeps the rest for the next round, in order.
                if (w > 0) l.out.erase(0, static_cast<size_t>(w));
            }
        }
    }
}

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pty");
    slave_ = ptsname(master_);
    keep_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (keep_ >= 0 && tcgetattr(keep_, &t) == 0) {
        // Without raw mode the terminal would echo input, translate line ends and act on control
        // characters in binary data.
        cfmakeraw(&t);
        tcsetattr(keep_, TCSANOW, &t);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    if (keep_ >= 0) close(keep_);
    if (master_ >= 0) close(master_);
}

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string* tty, int fd,
            const std::string& dir, bool quiet) {
    pid_t pid = fork();
    // The parent leaves here; the code below runs in the child and ends in exec or _exit.
    if (pid != 0) return pid;
    setsid();
    // An ignored signal stays ignored across exec, and run_with_peer ignores SIGPIPE in the
    // parent.
    signal(SIGPIPE, SIG_DFL);
    if (tty) {
        // Not as the controlling terminal: when the program exits, a hang-up
        // of its controlling tty would throw away the last bytes it wrote.
        fd = open(tty->c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) _exit(127);
    }
    // The copies made by dup2 lack close-on-exec, so they survive execvp even when the original
    // descriptor does not.
    dup2(fd, 0);
    dup2(fd, 1);
    if (quiet) {
        int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 2);
    } else {
        dup2(fd, 2);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached when exec fails. _exit skips the exit handlers and stdio buffers inherited from the
    // parent.
    _exit(127);
}

}  // namespace

pid_t spawn_on_tty(const std::vector<std::string>& argv, const std::string& slave_path,
                   const std::string& dir, bool quiet) {
    return spawn(argv, &slave_path, -1, dir, quiet);
}

pid_t spawn_on_fd(const std::vector<std::string>& argv, int fd, const std::string& dir,
                  bool quiet) {
    return spawn(argv, nullptr, fd, dir, quiet);
}

bool socket_pair(int fds[2]) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);  // the relay's end
    return true;
}

int wait_child(pid_t pid, int ms) {
    uint64_t end = now_us() + static_cast<uint64_t>(ms) * 1000;
    // A pidfd becomes readable when the child exits, so poll can wait for it; if the call fails,
    // the loop sleeps in steps of at most 10 ms.
    int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            if (pfd >= 0) close(pfd);
            // Death by signal is reported as shells do: signal 9 gives 137.
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        uint64_t now = now_us();
        if (now >= end) break;
        // Rounded up: with 1 us left it waits 1 ms instead of spinning with a zero timeout.
        int left = static_cast<int>((end - now + 999) / 1000);
        if (pfd >= 0) {
            pollfd p{pfd, POLLIN, 0};
            poll(&p, 1, left);
        } else {
            usleep(static_cast<useconds_t>(std::min(left, 10) * 1000));
        }
    }
    if (pfd >= 0) close(pfd);
    kill(pid, SIGKILL);
    // Reaps the killed child so that no zombie remains.
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace linesim
