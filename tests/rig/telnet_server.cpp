#include "rig/telnet_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "rig/net.h"

namespace rig {

namespace {

// Called by telnetd with the session number; $0's folder holds the files.
const char* const kLoginStart =
    "#!/bin/sh\n"
    "dir=${0%/*}\n"
    "echo $$ > \"$dir/pid.$1\"\n";
const char* const kLoginScript =
    "printf 'login: '\n"
    "IFS= read -r name || exit 0\n"
    "printf '%s\\n' \"$name\" > \"$dir/login.$1.new\" && mv \"$dir/login.$1.new\" \"$dir/login.$1\"\n"
    "PS1='$ '\n"
    "export PS1\n";

std::string slurp(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits for a child to end; after `ms` it is killed.
void reap(pid_t pid, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        if (std::chrono::steady_clock::now() >= end) break;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool TelnetServer::available() { return access(kTelnetd, X_OK) == 0; }

TelnetServer::TelnetServer(std::string after_login, std::string before_prompt)
    : after_login_(std::move(after_login)), before_prompt_(std::move(before_prompt)) {}

TelnetServer::~TelnetServer() { stop(); }

bool TelnetServer::start() {
    if (listen_fd_ >= 0) return true;
    dir_.write("login.sh", std::string(kLoginStart) + before_prompt_ + "\n" + kLoginScript + after_login_ + "\n");
    chmod(dir_.file("login.sh").c_str(), 0755);
    // Sessions run as whoever runs the test: the folder must be theirs to
    // write in whatever the umask.
    chmod(dir_.path().c_str(), 0700);
    if (pipe2(wake_, O_CLOEXEC) != 0) return false;
    listen_fd_ = listen_loopback(&port_);
    if (listen_fd_ < 0) {
        stop();
        return false;
    }
    thread_ = std::thread([this] { serve(); });
    return true;
}

void TelnetServer::serve() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int sock = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock < 0) continue;
        spawn(sock);
        close(sock);
    }
}

void TelnetServer::spawn(int sock) {
    std::lock_guard<std::mutex> lock(mu_);
    // Everything the child needs is made before the fork: it only moves the
    // socket into place and runs telnetd.
    std::string login = dir_.file("login.sh") + " " + std::to_string(telnetds_.size());
    const char* argv[] = {"telnetd", "-h", "-E", login.c_str(), nullptr};
    const char* envp[] = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(sock, 0);
        dup2(sock, 1);
        dup2(sock, 2);
        // Nothing else of the test's reaches the server (a line it holds
        // open would never see its end).
        close_range(3, ~0U, 0);
        execve(kTelnetd, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        _exit(127);
    }
    if (pid > 0) telnetds_.push_back(pid);
}

void TelnetServer::end_session(pid_t telnetd, const std::string& pid_file) {
    // The login program leads its own session on the server's terminal:
    // end its group first, then the server, which follows its child.
    bool found = false;
    std::string text = slurp(pid_file, &found);
    if (found) {
        pid_t login = static_cast<pid_t>(std::atoi(text.c_str()));
        if (login > 1 && getsid(login) == login) kill(-login, SIGKILL);
    }
    kill(telnetd, SIGTERM);
    reap(telnetd, 2000);
}

void TelnetServer::stop() {
    if (thread_.joinable()) {
        char b = 1;
        (void)!write(wake_[1], &b, 1);
        thread_.join();
    }
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
    for (int& fd : wake_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < telnetds_.size(); ++i) {
        if (telnetds_[i] > 0) end_session(telnetds_[i], dir_.file("pid." + std::to_string(i)));
        telnetds_[i] = 0;
    }
}

std::vector<std::string> TelnetServer::logins() const {
    std::vector<std::string> out;
    for (int i = 0; i < sessions(); ++i) {
        bool found = false;
        std::string line = slurp(dir_.file("login." + std::to_string(i)), &found);
        if (!found) continue;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        out.push_back(line);
    }
    return out;
}

int TelnetServer::sessions() const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(telnetds_.size());
}

}  // namespace rig
