#include "interop/kermit_peer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/clock.h"
#include "platform/idle.h"

namespace kt {

Pty Pty::open() {
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return p;
    p.slave = ptsname(p.master);
    termios t{};
    tcgetattr(p.master, &t);
    cfmakeraw(&t);
    tcsetattr(p.master, TCSANOW, &t);
    return p;
}

void Pty::close() {
    if (master >= 0) ::close(master);
    master = -1;
}

FdLine::FdLine(int fd, int outq_fd, int baud_code) : fd_(fd), outq_fd_(outq_fd), baud_code_(baud_code) {
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    thread_ = std::thread([this] { reader(); });
}

FdLine::~FdLine() {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_pipe_[1], &c, 1);
    thread_.join();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
}

void FdLine::reader() {
    uint8_t buf[4096];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> g(mu_);
                q_.insert(q_.end(), buf, buf + n);
            }
            platform::wake();
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The peer closed its side; wait for the stop request only.
            pollfd s{stop_pipe_[0], POLLIN, 0};
            poll(&s, 1, -1);
            return;
        }
    }
}

int FdLine::rx_count() {
    std::lock_guard<std::mutex> g(mu_);
    return static_cast<int>(q_.size());
}

int FdLine::getc() {
    std::lock_guard<std::mutex> g(mu_);
    if (q_.empty()) return 0;
    int c = q_.front();
    q_.pop_front();
    return c;
}

namespace {
int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

namespace {
void trace(const char* dir, const uint8_t* buf, int n) {
    static const char* path = std::getenv("KT_TRACE");
    if (!path || n <= 0) return;
    static FILE* f = std::fopen(path, "w");
    std::fprintf(f, "%lld %s ", static_cast<long long>(now_us()), dir);  // microseconds
    for (int i = 0; i < n; ++i) {
        uint8_t c = buf[i] & 0x7f;
        if (c >= 32 && c < 127) std::fputc(c, f);
        else std::fprintf(f, "<%02x>", buf[i]);
    }
    std::fputc('\n', f);
    std::fflush(f);
}
}  // namespace

int FdLine::read(uint8_t* buf, int max) {
    std::lock_guard<std::mutex> g(mu_);
    int n = 0;
    while (n < max && !q_.empty()) {
        buf[n++] = q_.front();
        q_.pop_front();
    }
    trace("<", buf, n);
    return n;
}


// A pty hands written bytes to the master side late, so what its master
// has unread lags behind; the transmitter model (ten bits a byte at the
// line's rate) gives what a UART's output queue would hold.
int FdLine::tx_pending() {
    if (outq_fd_ < 0) return 0;
    int n = 0;
    if (ioctl(outq_fd_, FIONREAD, &n) != 0) n = 0;
    std::lock_guard<std::mutex> g(tx_mu_);
    int64_t left = tx_busy_until_us_ - now_us();
    int modelled = left > 0 ? static_cast<int>(left * (baud_code() * 100) / 10 / 1000000) : 0;
    return std::max(n, modelled);
}

void FdLine::note_sent(int n) {
    std::lock_guard<std::mutex> g(tx_mu_);
    int64_t now = now_us();
    tx_busy_until_us_ = std::max(tx_busy_until_us_, now) + static_cast<int64_t>(n) * 10 * 1000000 / (baud_code() * 100);
}

int FdLine::write(const uint8_t* buf, int len) {
    trace(">", buf, len);
    int done = 0;
    uint64_t deadline = platform::millis() + 15000;
    while (done < len) {
        ssize_t n = ::write(fd_, buf + done, static_cast<size_t>(len - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -2;
        if (platform::millis() >= deadline) return -2;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 100);
    }
    note_sent(done);
    return done;
}

void FdLine::flush_rx() {
    std::lock_guard<std::mutex> g(mu_);
    q_.clear();
}

void FdLine::wait(uint64_t deadline_ms) {
    if (rx_count() > 0) return;
    platform::idle_until(deadline_ms);
}

uint64_t FdLine::now_ms() { return platform::millis(); }
uint32_t FdLine::ticks() { return platform::bios_ticks(); }

Peer Peer::spawn(const std::vector<std::string>& argv, const std::string& slave, const std::string& cwd,
                 const std::string& log) {
    Peer p;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    p.pid = fork();
    if (p.pid == 0) {
        setsid();
        int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
        if (fd < 0) _exit(126);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        int lf = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(lf >= 0 ? lf : fd, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    return p;
}

int Peer::wait(int timeout_ms) {
    if (pid <= 0) return -1;
    uint64_t deadline = platform::millis() + static_cast<uint64_t>(timeout_ms);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        if (platform::millis() >= deadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            pid = -1;
            return -1;
        }
        platform::idle_until(platform::millis() + 20);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

long long mtime_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return st.st_mtime;
}

void set_mtime(const std::string& path, long long t) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(t);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), ts, 0);
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xff);
    // Runs, to exercise repeat compression.
    for (size_t i = 0; i + 300 < n; i += 5000) s.replace(i, 200, 200, static_cast<char>(rng() & 0xff));
    return s;
}

std::string text_lines(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        int len = static_cast<int>(rng() % 70);
        for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(' ' + rng() % 95));
        s += (rng() % 3) ? "\r\n" : "\n";
    }
    s.resize(n);
    return s;
}

bool have_program(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace kt
