/*
 * Runs vttest in a child process on the slave side of a pty and draws its output with the VT
 * interpreter in this process. settle feeds bytes to vt_, and the interpreter can pull more
 * through io_.next_byte, so both share one buffer and one time-out. Replies go back down the same
 * pty. The screen moves on only while settle runs, directly or from type and press; on_screen, row
 * and dump just read what has been drawn.
 */
#include "vttest_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "rig/rig.h"

VttestPeer::VttestPeer(int vt102) {
    rig::reset();
    screen_.init();
    screen_.set_cursor(1, 0);
    io_.next_byte = [this] { return next_byte(); };
    io_.reply = [this](const char* text) {
        replies_ += text;
        pty_.send(text);
    };
    io_.print = [](int, uint8_t) -> uint8_t { return 0x90; };
    io_.printer_status = [](int) -> uint8_t { return 0x90; };
    VtSettings s;
    s.mode = 1;
    s.newline = 2;
    s.wraparound = 1;
    s.underline_color = 1;
    s.tab_count = 0;
    vt_.reset(0, vt102, s, "");

    const std::string slave = pty_.slave_path();
    pid_ = fork();
    if (pid_ == 0) {
        // A new session has no controlling terminal, so on Linux the open below, made without
        // O_NOCTTY, gives it this pty; the ISIG keys then signal vttest and not the test runner.
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(127);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) close(fd);
        // A terminal as a login leaves it: vttest sets the modes it needs.
        termios t{};
        tcgetattr(0, &t);
        t.c_iflag = ICRNL | IXON;
        t.c_oflag = OPOST | ONLCR;
        t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        t.c_cflag |= CS8 | CREAD;
        tcsetattr(0, TCSANOW, &t);
        setenv("TERM", vt102 ? "vt102" : "vt100", 1);
        execlp("vttest", "vttest", "24x80.80", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit keeps the child from running the test program's own
        // exit handlers.
        _exit(127);
    }
}

VttestPeer::~VttestPeer() {
    // After a failed fork pid_ is -1, and kill(-1) would signal every process this user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);  // vttest ignores SIGTERM
        waitpid(pid_, nullptr, 0);
    }
}

int VttestPeer::next_byte() {
    // The cast keeps byte 0xFF at 255, apart from the -1 that ends settle.
    if (at_ < pending_.size()) return static_cast<uint8_t>(pending_[at_++]);
    pending_.clear();
    at_ = 0;
    pollfd p{pty_.master_fd(), POLLIN, 0};
    if (poll(&p, 1, timeout_ms_) <= 0) return -1;
    char buf[4096];
    ssize_t n = read(pty_.master_fd(), buf, sizeof buf);
    if (n <= 0) return -1;
    pending_.assign(buf, static_cast<size_t>(n));
    raw_ += pending_;
    return static_cast<uint8_t>(pending_[at_++]);
}

void VttestPeer::settle(int quiet_ms) {
    timeout_ms_ = quiet_ms;
    for (int b; (b = next_byte()) >= 0;) vt_.put(static_cast<uint8_t>(b));
}

void VttestPeer::type(const std::string& keys, int quiet_ms, const std::string& until) {
    pty_.send(keys);
    settle(quiet_ms);
    // waited adds up quiet periods, not real time: at 400 ms it allows 20 more rounds, and a round
    // lasts longer while bytes keep coming.
    for (int waited = 0; waited < 8000 && !until.empty() && !on_screen(until); waited += quiet_ms)
        settle(quiet_ms);
}

void VttestPeer::press(uint8_t scan, int quiet_ms, const std::string& until) {
    vt_.key(scan);
    settle(quiet_ms);
    for (int waited = 0; waited < 5000 && !until.empty() && !on_screen(until); waited += quiet_ms)
        settle(quiet_ms);
}

bool VttestPeer::on_screen(const std::string& text) const {
    for (int r = 1; r <= 24; ++r)
        if (rig::row_text(r).find(text) != std::string::npos) return true;
    return false;
}

std::vector<std::string> VttestPeer::rows() const { return rig::rows(1, 24); }

std::string VttestPeer::row(int r) const { return rig::row_text(r); }

std::string VttestPeer::dump() const {
    std::string out;
    for (int r = 1; r <= 24; ++r) {
        std::string t = rig::row_text(r);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        out += (r < 10 ? " " : "") + std::to_string(r) + "|" + t + "\n";
    }
    return out;
}
