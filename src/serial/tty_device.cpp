#include "serial/tty_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/idle.h"
#include "serial/fd_device.h"

namespace serial {
namespace {

struct RateName {
    int baud;
    speed_t code;
};
constexpr RateName kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

speed_t rate_code(int baud) {
    for (const auto& r : kRates)
        if (r.baud == baud) return r.code;
    return 0;
}

}  // namespace

// The process holding a flock on the file at path, from /proc/locks (lines
// "1: FLOCK  ADVISORY  WRITE 1234 00:05:567 0 EOF": pid, then the device
// of the file's file system in hex and its inode); 0 when none is known.
long tty_lock_holder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string num, type, mode, access, id;
        long pid = 0;
        if (!(f >> num >> type >> mode >> access >> pid >> id)) continue;
        unsigned maj = 0, min = 0;
        unsigned long ino = 0;
        if (std::sscanf(id.c_str(), "%x:%x:%lu", &maj, &min, &ino) != 3) continue;
        if (maj == major(st.st_dev) && min == minor(st.st_dev) && ino == st.st_ino) return pid;
    }
    return 0;
}

namespace {

std::string in_use_text(const std::string& path) {
    long pid = tty_lock_holder(path);
    if (pid > 0) return path + ": in use by process " + std::to_string(pid);
    return path + ": in use by another program";
}

class TtyDevice : public FdDevice {
public:
    explicit TtyDevice(std::string path) : path_(std::move(path)) {}
    ~TtyDevice() override { end(); }

    // The descriptor stays open from the first open until the device is
    // dropped: a close keeps DTR and the lock, and a pty peer (socat, a
    // relay) does not see the hang-up that closing the slave would cause.
    int open(const LineParams& p) override {
        if (fd_ >= 0 && hung_up()) end();
        error_.clear();
        int fd = fd_;
        if (fd < 0) {
            fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                int e = errno;
                error_ = e == EBUSY ? in_use_text(path_) : path_ + ": " + std::strerror(e);
                return e == EBUSY ? 3 : 2;
            }
            if (!isatty(fd)) {
                ::close(fd);
                error_ = path_ + ": not a serial device";
                return 2;
            }
            // flock conflicts between any two open descriptions, even in one
            // process; TIOCEXCL keeps out programs that do not lock (but not root).
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                error_ = in_use_text(path_);
                return 3;
            }
            ioctl(fd, TIOCEXCL);
            pty_ = is_pty(fd);
        }
        open_lines_ = p.lines;
        rate_error_.clear();
        if (!configure(fd, p)) {
            error_ = path_ + ": " + (rate_error_.empty() ? std::string(std::strerror(errno)) : rate_error_);
            if (fd != fd_) ::close(fd);
            return 2;
        }
        int bits = 0;
        modem_lines_ = ioctl(fd, TIOCMGET, &bits) == 0;
        if (modem_lines_) {
            // The kernel raises both itself when a closed port opens (at a
            // speed other than 0); keep leaves them as they are then, and a
            // board on DTR sees no edge when they were left up (the close
            // leaves them: HUPCL is off).
            int both = TIOCM_DTR | TIOCM_RTS;
            if (p.lines == OpenLines::Raise) ioctl(fd, TIOCMBIS, &both);
            else if (p.lines == OpenLines::Lower) ioctl(fd, TIOCMBIC, &both);
            ioctl(fd, TIOCMGET, &bits);
            carrier_ = (bits & TIOCM_CAR) != 0;
            lines_ = lines_of(bits);
        }
        tcflush(fd, TCIFLUSH);  // what came while closed is lost, as on a UART
        begin(fd);
        return 0;
    }

    // tcsetattr on the same descriptor: the kernel keeps what it has
    // received, and the reader thread goes on.
    int reconfigure(const LineParams& p) override {
        if (fd_ < 0 || hung_up()) return -1;
        rate_error_.clear();
        if (configure(fd_, p)) return 0;
        error_ = path_ + ": " + (rate_error_.empty() ? std::string(std::strerror(errno)) : rate_error_);
        return 2;
    }
    std::string open_error() const override { return error_; }
    LineKind kind() const override { return pty_ ? LineKind::pty : LineKind::serial; }

    void close() override {
        if (fd_ >= 0 && modem_lines_ && open_lines_ != OpenLines::Keep) {
            int rts = TIOCM_RTS;
            ioctl(fd_, TIOCMBIC, &rts);
        }
    }

    void set_dtr(bool on) override {
        with_fd([&](int fd) {
            if (modem_lines_) {
                int bit = TIOCM_DTR;
                ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
                note_output(kLineDtr, on);
                return;
            }
            // A pty has no modem lines: output speed 0 is the POSIX hang-up,
            // and the saved speed brings the line back.
            termios t{};
            if (tcgetattr(fd, &t) != 0) return;
            if (!on) {
                if (cfgetospeed(&t) != B0) saved_speed_ = cfgetospeed(&t);
                cfsetospeed(&t, B0);
            } else if (cfgetospeed(&t) == B0) {
                cfsetospeed(&t, saved_speed_);
            }
            tcsetattr(fd, TCSANOW, &t);
        });
    }

    void set_rts(bool on) override {
        if (fd_ < 0 || !modem_lines_) return;
        int bit = TIOCM_RTS;
        ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
        note_output(kLineRts, on);
    }

    void set_break(bool on) override {
        if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
    }

    bool dcd() override { return status_bit(TIOCM_CAR); }
    int modem_lines() override { return fd_ >= 0 && modem_lines_ && !hung_up() ? lines_.load() : -1; }
    bool cts() override { return status_bit(TIOCM_CTS); }
    // The reader looks at carrier every kCarrierPollMs and wakes the
    // program when it changes; a pty has no carrier to look at.
    bool carrier() override {
        if (fd_ < 0) return dcd();
        return !hung_up() && (!modem_lines_ || carrier_.load());
    }

protected:
    // Carrier gives no event to wait on: a line with modem lines has its
    // reader look at it a few times a second and wake the program when it
    // changes.
    int idle_poll_ms() const override { return modem_lines_ ? kCarrierPollMs : -1; }
    void on_idle_poll() override {
        int bits = 0;
        if (fd_ < 0 || ioctl(fd_, TIOCMGET, &bits) != 0) return;
        bool on = (bits & TIOCM_CAR) != 0;
        const int lines = lines_of(bits);
        const bool changed = lines_.exchange(lines) != lines;
        if (carrier_.exchange(on) != on || changed) platform::wake();
    }

private:
    static constexpr int kCarrierPollMs = 250;

    static int lines_of(int bits) {
        return ((bits & TIOCM_DTR) ? kLineDtr : 0) | ((bits & TIOCM_RTS) ? kLineRts : 0) |
               ((bits & TIOCM_CTS) ? kLineCts : 0) | ((bits & TIOCM_DSR) ? kLineDsr : 0) |
               ((bits & TIOCM_CAR) ? kLineDcd : 0) | ((bits & TIOCM_RNG) ? kLineRi : 0);
    }
    void note_output(int bit, bool on) {
        int v = lines_.load();
        while (!lines_.compare_exchange_weak(v, on ? (v | bit) : (v & ~bit))) {
        }
    }

    // Unix98 pty slaves have the majors 136 to 143.
    static bool is_pty(int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
               major(st.st_rdev) <= 143;
    }

    bool configure(int fd, const LineParams& p) {
        termios t{};
        if (tcgetattr(fd, &t) != 0) return false;
        cfmakeraw(&t);
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
        t.c_iflag |= IGNBRK;
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
        t.c_cflag |= CLOCAL | CREAD | (p.data_bits == 7 ? CS7 : CS8);
        if (p.parity == 'O') t.c_cflag |= PARENB | PARODD;
        if (p.parity == 'E') t.c_cflag |= PARENB;
        if (p.stop_bits != 1) t.c_cflag |= CSTOPB;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        speed_t code = rate_code(p.baud);
        cfsetispeed(&t, code != 0 ? code : B38400);
        cfsetospeed(&t, code != 0 ? code : B38400);
        saved_speed_ = code != 0 ? code : B38400;
        if (tcsetattr(fd, TCSANOW, &t) != 0) {
            // A pty always carries 8 bits without parity: the kernel keeps
            // CS8, and refuses a second request for anything else. Ask it
            // for what it can do; the format then exists only at the far end.
            if (!is_pty(fd)) return false;
            t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD);
            t.c_cflag |= CS8;
            if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
        }
        // A rate without a constant: the driver's own. A pty takes any rate
        // (it has none); a serial driver may refuse it or round it.
        if (code == 0 && !is_pty(fd)) {
            const int got = tty_set_custom_rate(fd, p.baud);
            if (!rate_close_enough(p.baud, got)) {
                rate_error_ = std::to_string(p.baud) + " baud: " +
                              (got <= 0 ? std::string("the driver refuses this rate")
                                        : "the driver can only set " + std::to_string(got) + " baud");
                errno = EINVAL;
                return false;
            }
        } else if (code == 0) {
            tty_set_custom_rate(fd, p.baud);
        }
        return true;
    }

    // Before the first open the modem lines are reached through a short
    // open of their own.
    template <class F>
    void with_fd(F f) {
        if (fd_ >= 0) {
            f(fd_);
            return;
        }
        int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        f(fd);
        ::close(fd);
    }

    // An open pty answers without asking (it has no modem lines: on).
    bool status_bit(int bit) {
        if (fd_ >= 0 && hung_up()) return false;
        if (fd_ >= 0 && !modem_lines_) return true;
        bool on = false;
        bool opened = false;
        with_fd([&](int fd) {
            opened = true;
            int bits = 0;
            on = ioctl(fd, TIOCMGET, &bits) != 0 || (bits & bit) != 0;  // a pty: on
        });
        return opened && on;
    }

    std::string path_;
    std::string error_;
    std::string rate_error_;  // why configure refused the rate ("" none)
    bool pty_ = false;
    bool modem_lines_ = true;
    speed_t saved_speed_ = B9600;
    std::atomic<bool> carrier_{false};  // as the reader last saw it
    std::atomic<int> lines_{0};
    OpenLines open_lines_ = OpenLines::Raise;         // kLine* bits as last seen or set
};

}  // namespace

std::unique_ptr<Device> make_tty_device(const std::string& path) {
    return std::make_unique<TtyDevice>(path);
}

}  // namespace serial
