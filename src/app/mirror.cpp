/*
 * Serves a Unix-domain socket whose clients each get a copy of the bytes given to received() and
 * whose own bytes are gathered as input for take_input(). One thread, started by open() and joined
 * by close(), accepts the clients and does their reading and writing. Callers only exchange data
 * with it through buffers guarded by mu_, then poke() the pipe, because the thread sleeps in
 * poll() without a timeout.
 */
#include "app/mirror.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/idle.h"

namespace {

bool address(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    // The size test keeps one byte for the terminating zero that memset left: with Linux's
    // 108-byte sun_path, 107 characters fit and 108 are refused.
    if (path.empty() || path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size());
    return true;
}

// Whether something answers on the socket at path.
bool answers(const sockaddr_un& a) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left behind by a program that has ended refuses the connection, so success
    // means that somebody is listening.
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool Mirror::open(const std::string& given, std::string* error) {
    // Absolute, so that it is removed where it was made whatever the
    // program's directory is by then.
    std::string path = given;
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    sockaddr_un a;
    if (!address(path, &a)) {
        *error = "mirror path too long: " + path;
        return false;
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path is refused as not being a
    // socket.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) {
            *error = path + " exists and is not a socket left by an earlier run";
            return false;
        }
        if (answers(a)) {
            *error = path + " is in use by another program";
            return false;
        }
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("mirror socket: ") + std::strerror(errno);
        return false;
    }
    // Nobody else may connect, from the first moment.
    const mode_t old_mask = umask(0177);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    const int bind_errno = errno;
    umask(old_mask);
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        *error = path + ": " + std::strerror(bound != 0 ? bind_errno : errno);
        // When bind failed, whatever is at the path was not made by this call and stays.
        if (bound == 0) unlink(path.c_str());
        ::close(fd);
        return false;
    }
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("mirror: ") + std::strerror(errno);
        unlink(path.c_str());
        ::close(fd);
        return false;
    }
    path_ = path;
    listen_fd_ = fd;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Mirror::close() {
    if (listen_fd_ < 0) return;
    // Set before the poke, so that the woken thread finds it at its loop test. After the join,
    // clients_ can be used without the lock.
    stop_ = true;
    poke();
    if (thread_.joinable()) thread_.join();
    for (auto& c : clients_) ::close(c->fd);
    clients_.clear();
    ::close(listen_fd_);
    listen_fd_ = -1;
    for (int& p : pipe_) {
        ::close(p);
        p = -1;
    }
    unlink(path_.c_str());
}

void Mirror::poke() {
    // While a wake-up is still pending another byte adds nothing, so the pipe cannot fill up under
    // a burst of calls.
    if (poked_.exchange(true)) return;
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(pipe_[1], &c, 1);
}

void Mirror::received(const uint8_t* p, int n) {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(mu_);
        for (auto& c : clients_) {
            if (c->dropped) continue;
            // Only unsent bytes count: with 1000 in out, 400 of them sent and 100 arriving, 700 is
            // compared with the limit. A slow client is dropped so that the caller never waits for
            // it.
            if (c->out.size() - c->sent + static_cast<size_t>(n) > kClientMax) {
                c->dropped = true;
                notices_.push_back("Mirror client " + std::to_string(c->id) + " dropped: it did not read");
            } else {
                c->out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
            }
            // Set for a client just dropped too, since the thread must wake to close its
            // descriptor.
            any = true;
        }
    }
    if (any) poke();
}

std::string Mirror::take_input() {
    std::lock_guard<std::mutex> lock(mu_);
    std::string s;
    s.swap(input_);
    if (!s.empty()) poke();  // room again: the thread reads the clients again
    return s;
}

std::vector<std::string> Mirror::take_notices() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> v;
    v.swap(notices_);
    return v;
}

int Mirror::client_count() {
    std::lock_guard<std::mutex> lock(mu_);
    // Includes dropped clients until the thread's next pass removes them.
    return static_cast<int>(clients_.size());
}

// With the lock held.
void Mirror::serve(Client& c, short revents) {
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        // With the input full nothing is read, and the size test below keeps a stale errno from
        // dropping the client. One read may overshoot the limit, by 4095 bytes at most.
        const ssize_t n = input_.size() < kInputMax ? read(c.fd, buf, sizeof buf) : -1;
        if (n > 0) {
            input_.append(buf, static_cast<size_t>(n));
            platform::wake();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR && input_.size() < kInputMax)) {
            c.dropped = true;  // it has gone
        }
    }
    while (!c.dropped && c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a vanished reader into an error return instead of a SIGPIPE that
        // could end the program.
        const ssize_t w = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            c.sent += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) break;
        c.dropped = true;
    }
    if (c.sent == c.out.size()) {
        c.out.clear();
        c.sent = 0;
    } else if (c.sent > kClientMax / 2) {
        c.out.erase(0, c.sent);
        c.sent = 0;
    }
}

void Mirror::run() {
    std::vector<pollfd> fds;
    std::vector<Client*> who;
    while (!stop_) {
        fds.clear();
        who.clear();
        fds.push_back({pipe_[0], POLLIN, 0});
        fds.push_back({listen_fd_, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(mu_);
            std::erase_if(clients_, [](const std::unique_ptr<Client>& c) {
                if (c->dropped) ::close(c->fd);
                return c->dropped;
            });
            for (auto& c : clients_) {
                // No POLLIN while the input is full, so waiting client data does not wake the
                // thread over and over; take_input() pokes once there is room.
                short ev = input_.size() < kInputMax ? POLLIN : 0;
                if (c->sent < c->out.size()) ev |= POLLOUT;
                fds.push_back({c->fd, ev, 0});
                who.push_back(c.get());
            }
        }
        poll(fds.data(), static_cast<nfds_t>(fds.size()), -1);
        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (read(pipe_[0], buf, sizeof buf) > 0) {
            }
            // After the read: a poke left out meanwhile was for data
            // handed over before it, which the serving below sees.
            poked_ = false;
        }
        std::lock_guard<std::mutex> lock(mu_);
        if (fds[1].revents & POLLIN) {
            for (int fd; (fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                auto c = std::make_unique<Client>();
                c->fd = fd;
                c->id = next_id_++;
                clients_.push_back(std::move(c));
            }
        }
        // Clients accepted just now are not in who and wait for the next pass. The pointers stay
        // good as clients_ grows because each Client is allocated separately; the offset 2 skips
        // the pipe and the listening socket.
        for (size_t i = 0; i < who.size(); ++i) serve(*who[i], fds[i + 2].revents);
    }
}
