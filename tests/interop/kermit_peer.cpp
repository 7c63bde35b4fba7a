/*
 * Starts real programs on the slave side of a pty and supplies the files and bytes they are tested
 * with. A test keeps the master from Pty::open and passes the slave's path to Peer::spawn, whose
 * child makes it its terminal. Peer has no destructor, so it is Peer::wait that reaps the child.
 * Failures come back as values to check: an empty slave path, or exit status 126 or 127 from the
 * child.
 */
#include "interop/kermit_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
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

Peer Peer::spawn(const std::vector<std::string>& argv, const std::string& slave, const std::string& cwd,
                 const std::string& log) {
    Peer p;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    p.pid = fork();
    if (p.pid == 0) {
        // A session leader with no terminal takes the first tty it opens as its own, so this has
        // to come before the open.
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
        // Without a log file the peer's errors go down the pty and mix with its protocol bytes.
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
            // A death by signal is reported as a shell does: SIGTERM (15) gives 143.
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        if (platform::millis() >= deadline) {
            ::kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it stays behind as a zombie.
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

// The same seed gives the same bytes. A run of 200 equal bytes starts every 5000: 3000 bytes get
// one at offset 0, 6000 bytes a second one at 5000, and 300 or fewer get none.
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
    // The cut may fall inside a line or between CR and LF.
    s.resize(n);
    return s;
}

bool have_program(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace kt
