#include "serial/net_device.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/fd_device.h"
#include "serial/out_queue.h"
#include "serial/port_map.h"
#include "serial/telnet_codec.h"

namespace serial {

bool split_host_port(const std::string& s, const char* default_port, HostPort* out) {
    std::string host, port;
    if (!s.empty() && s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string::npos) return false;
        host = s.substr(1, close - 1);
        if (close + 1 < s.size()) {
            if (s[close + 1] != ':') return false;
            port = s.substr(close + 2);
        }
    } else {
        size_t colon = s.rfind(':');
        host = s.substr(0, colon);
        if (colon != std::string::npos) port = s.substr(colon + 1);
    }
    if (port.empty()) port = default_port;
    if (host.empty() || port.empty()) return false;
    out->host = host;
    out->port = port;
    return true;
}

namespace {

// How long com_open waits for a host to accept the connection, and how
// often it looks while the program idles.
constexpr uint64_t kConnectMs = 10000;
constexpr uint64_t kConnectLookMs = 20;
// Bytes taken from the program per write call; the encoded copy waits in
// the device until the socket takes it.
constexpr int kWriteChunk = 4096;
// The receive side's wait for a socket that has no room for an XOFF.
constexpr int kUrgentWaitMs = 1000;

// The connection attempt runs on real time (a test's virtual clock does
// not move the network); the program idles between looks.
// On failure errno says why.
bool wait_connected(int fd) {
    uint64_t until = platform::real_millis() + kConnectMs;
    for (;;) {
        pollfd pfd{fd, POLLOUT, 0};
        if (poll(&pfd, 1, 0) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
            errno = err;
            return err == 0;
        }
        if (platform::real_millis() >= until) {
            errno = ETIMEDOUT;
            return false;
        }
        platform::idle_until(platform::millis() + kConnectLookMs);
    }
}

// A connected socket, or -1 with the reason in *why.
int connect_to(const HostPort& hp, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (int rc = getaddrinfo(hp.host.c_str(), hp.port.c_str(), &hints, &res); rc != 0) {
        *why = rc == EAI_NONAME || rc == EAI_FAIL || rc == EAI_NODATA ? "Unknown host"
                                                                       : gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            *why = std::strerror(errno);
            continue;
        }
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) rc = wait_connected(fd) ? 0 : -1;
        if (rc != 0) {
            *why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(res);
    if (fd >= 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    }
    return fd;
}

// A raw TCP connection. Carrier is "connected"; DTR off hangs up. The
// connection outlives a close of the port, as a modem stays on line.
class TcpDevice : public FdDevice {
public:
    TcpDevice(std::string host_port, const char* default_port)
        : spec_(std::move(host_port)), default_port_(default_port) {}
    ~TcpDevice() override { end(); }

    int open(const LineParams&) override {
        if (fd_ >= 0 && !hung_up()) {
            begin(fd_);
            return 0;
        }
        disconnect();
        error_.clear();
        HostPort hp;
        if (!split_host_port(spec_, default_port_, &hp)) {
            error_ = spec_ + ": not HOST:PORT";
            return 2;
        }
        std::string why;
        int fd = connect_to(hp, &why);
        if (fd < 0) {
            error_ = spec_ + ": " + why;
            return 2;
        }
        begin(fd);
        on_connect();
        return 0;
    }
    // A connection has no line parameters: it stays up with what it holds.
    int reconfigure(const LineParams&) override { return fd_ >= 0 && !hung_up() ? 0 : -1; }
    void close() override {}
    std::string open_error() const override { return error_; }
    LineKind kind() const override { return LineKind::tcp; }
    void set_dtr(bool on) override {
        if (on || fd_ < 0) return;
        // Wakes the reader thread (it sees the end of the stream); the
        // descriptor itself is closed once no thread uses it.
        shutdown(fd_, SHUT_RDWR);
        mark_hung();
    }
    void set_rts(bool) override {}
    void set_break(bool) override {}
    bool dcd() override { return fd_ >= 0 && !hung_up(); }
    bool cts() override { return true; }

protected:
    virtual void on_connect() {}
    virtual void disconnect() { end(); }

private:
    std::string spec_;
    const char* default_port_;
    std::string error_;
};

// Telnet (telnet_codec.h): binary both ways, suppress go-ahead, the host
// echoes, the terminal type and the window size (NAWS) on request. IAC is
// doubled on the way out and undoubled on the way in, so every byte value
// crosses. What the socket has not taken waits in an OutQueue: the
// answers to a host that asks and never reads stay bounded, reading stops
// while they fill it, and its memory goes when the connection ends.
class TelnetDevice : public TcpDevice {
public:
    explicit TelnetDevice(std::string host_port) : TcpDevice(std::move(host_port), "23") {}
    ~TelnetDevice() override { disconnect(); }
    LineKind kind() const override { return LineKind::telnet; }

    int write(const uint8_t* p, int n) override {
        std::lock_guard lock(mu_);
        if (!codec_ || hung_up()) return n;
        if (!flush_locked()) return 0;
        int take = n < kWriteChunk ? n : kWriteChunk;
        codec_->encode(p, static_cast<size_t>(take), &out_);
        flush_locked();
        return take;
    }

    void write_urgent(uint8_t b) override {
        std::lock_guard lock(mu_);
        if (!codec_ || hung_up()) return;
        codec_->encode(&b, 1, &out_);
        if (flush_locked()) return;
        pollfd pfd{fd_, POLLOUT, 0};
        if (poll(&pfd, 1, kUrgentWaitMs) > 0) flush_locked();
    }

    void set_break(bool on) override {
        if (!on) return;
        std::lock_guard lock(mu_);
        if (!codec_ || hung_up()) return;
        codec_->send_break(&out_);
        flush_locked();
    }

    // Hanging up ends the connection: what waited for the host goes.
    void set_dtr(bool on) override {
        TcpDevice::set_dtr(on);
        if (on) return;
        std::lock_guard lock(mu_);
        out_.clear();
    }

protected:
    void on_connect() override {
        std::lock_guard lock(mu_);
        codec_ = std::make_unique<TelnetCodec>(TelnetCodec::Role::client);
        codec_->start(&out_);
        flush_locked();
    }

    void disconnect() override {
        std::lock_guard lock(mu_);
        codec_.reset();
        out_.clear();
        end();
    }

    bool read_paused() override {
        std::lock_guard lock(mu_);
        return out_.answers_full();
    }

    // Telnet decodes to no more bytes than came, so a read of at most max
    // raw bytes fits the caller's buffer.
    int read_fd(uint8_t* buf, int max) override {
        char raw[kWriteChunk];
        size_t want = static_cast<size_t>(max) < sizeof raw ? static_cast<size_t>(max) : sizeof raw;
        ssize_t n = ::recv(fd_, raw, want, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // Nothing written will arrive any more: the queue's memory goes now.
            std::lock_guard lock(mu_);
            out_.clear();
            return -1;
        }
        if (n < 0) return 0;
        std::lock_guard lock(mu_);
        if (!codec_) return 0;
        data_.clear();
        codec_->decode(raw, static_cast<size_t>(n), &data_, &out_);
        const size_t k = data_.size() < want ? data_.size() : want;
        std::memcpy(buf, data_.data(), k);
        flush_locked();
        return static_cast<int>(k);
    }

    void on_writable() override {
        std::lock_guard lock(mu_);
        flush_locked();
    }

private:
    // Sends what waits; true when nothing is left. Under mu_.
    bool flush_locked() {
        while (!out_.empty()) {
            const ssize_t w = write_fd(reinterpret_cast<const uint8_t*>(out_.front()), out_.size());
            if (w < 0) {
                out_.clear();
                return true;
            }
            if (w == 0) {
                arm_writable();
                return false;
            }
            out_.sent(static_cast<size_t>(w));
        }
        return true;
    }

    std::mutex mu_;
    std::unique_ptr<TelnetCodec> codec_;
    OutQueue out_;
    std::string data_;  // one read's decoded bytes, reader side
};

}  // namespace

std::unique_ptr<Device> make_tcp_device(const std::string& host_port) {
    return std::make_unique<TcpDevice>(host_port, "");
}

std::unique_ptr<Device> make_telnet_device(const std::string& host_port) {
    return std::make_unique<TelnetDevice>(host_port);
}

}  // namespace serial
