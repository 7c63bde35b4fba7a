/*
 * Places an outgoing call as a TCP connection and opens the socket for incoming ones. dial_start
 * hands a DialJob to a detached thread, where dial_main waits out the pauses, resolves the host
 * and tries its addresses in turn, with wait_until watching the socket and cancel_fd together. The
 * two sides share only the job. Its settings must be filled in before dial_start, and fd and
 * failure are written before done is set and done_fd signalled, so they may be read only after
 * that.
 */
#include "serial/modem_dial.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "serial/net_device.h"

namespace serial {
namespace {


void signal_fd(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

// Waits on the cancel descriptor (and fd for writing, when given) until
// the deadline: 1 fd writable, 0 time is up, -1 cancelled.
int wait_until(const DialJob& job, int fd, uint64_t until) {
    for (;;) {
        // The time left is worked out afresh on each pass, so an interrupted poll does not
        // lengthen the wait.
        uint64_t now = platform::real_millis();
        if (now >= until) return 0;
        pollfd p[2] = {{job.cancel_fd, POLLIN, 0}, {fd, POLLOUT, 0}};
        int ms = static_cast<int>(until - now);
        int r = poll(p, fd >= 0 ? 2 : 1, ms);
        if (r < 0 && errno == EINTR) continue;
        // Cancel is looked at first, so a hang-up wins over a connection that completes at the
        // same moment.
        if (p[0].revents != 0) return -1;
        if (fd >= 0 && p[1].revents != 0) return 1;
    }
}

// What a modem says when the number does not connect: a refused
// connection is a busy line, a missing network no dial tone, silence past
// S7 no answer (when '@' asked for it), anything else no carrier.
ModemResult failure_for(int err, bool quiet_answer) {
    switch (err) {
        case ECONNREFUSED: return ModemResult::Busy;
        case ENETUNREACH:
        case ENETDOWN: return ModemResult::NoDialtone;
        case ETIMEDOUT: return quiet_answer ? ModemResult::NoAnswer : ModemResult::NoCarrier;
        default: return ModemResult::NoCarrier;
    }
}

void dial_main(std::shared_ptr<DialJob> job) {
    uint64_t start = platform::real_millis();
    bool cancelled = false;
    if (job->pause_ms > 0 && wait_until(*job, -1, start + static_cast<uint64_t>(job->pause_ms)) < 0)
        cancelled = true;
    addrinfo* res = nullptr;
    int err = ETIMEDOUT;
    if (!cancelled) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(job->host.c_str(), job->port.c_str(), &hints, &res) != 0) {
            res = nullptr;
            // Falls to failure_for's default, no carrier; leaving ETIMEDOUT here would turn an
            // unknown host into no answer when quiet_answer is set.
            err = EHOSTUNREACH;
        }
    }
    // S7 starts after the pauses and the name lookup, and the addresses share one deadline: with
    // wait_ms 30000, a first address refused after 2000 ms leaves the second about 28000.
    uint64_t until = platform::real_millis() + static_cast<uint64_t>(job->wait_ms);
    for (addrinfo* a = res; a && !cancelled && job->fd < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            int w = wait_until(*job, fd, until);
            if (w < 0) cancelled = true;
            if (w <= 0) {
                errno = ETIMEDOUT;
            } else {
                // Writable means only that the attempt is over. SO_ERROR holds its result, which
                // goes into errno so that the failure branch below reads it like an immediate
                // connect error.
                int e = 0;
                socklen_t len = sizeof e;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len);
                errno = e;
                rc = e == 0 ? 0 : -1;
            }
        }
        if (rc == 0 && !cancelled) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
            job->fd = fd;
        } else {
            err = errno;
            ::close(fd);
        }
        if (err == ETIMEDOUT) break;  // S7 is spent
    }
    if (res) freeaddrinfo(res);
    // Filled in after a successful connect too, so a reader must look at fd before failure.
    job->failure = failure_for(err, job->quiet_answer);
    job->done.store(true);
    signal_fd(job->done_fd);
}

}  // namespace

DialJob::DialJob() {
    done_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    cancel_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

DialJob::~DialJob() {
    // Closes a connection nobody took; whoever takes fd must set it to -1, or the socket is closed
    // under them.
    if (fd >= 0) ::close(fd);
    if (done_fd >= 0) ::close(done_fd);
    if (cancel_fd >= 0) ::close(cancel_fd);
}

void DialJob::cancel() { signal_fd(cancel_fd); }

bool DialJob::cancelled() const {
    pollfd p{cancel_fd, POLLIN, 0};
    // Polls without reading, as wait_until does, so one cancel() stays visible to later checks.
    return poll(&p, 1, 0) == 1;
}

void dial_start(const std::shared_ptr<DialJob>& job) {
    // The thread holds its own shared_ptr, so the caller may drop the job in mid-dial.
    std::thread(dial_main, job).detach();
}

int modem_listen(const std::string& where, std::string* why) {
    HostPort hp;
    std::string spec = where;
    if (spec.find(':') == std::string::npos) spec = "127.0.0.1:" + spec;
    if (!split_host_port(spec, "", &hp)) {
        *why = where + ": not [ADDR:]PORT";
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    if (int rc = getaddrinfo(hp.host.c_str(), hp.port.c_str(), &hints, &res); rc != 0) {
        *why = where + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // A failed address is closed and the next one tried, so *why may hold an earlier error
        // even when a socket is returned.
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 4) != 0) {
            *why = where + ": " + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(res);
    return fd;
}

}  // namespace serial
