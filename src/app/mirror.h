// --mirror PATH: a Unix socket through which other programs (expect, a test
// harness, a second viewer) see every byte the line receives and write to
// the line, several at once. The socket is made with mode 0600 and removed
// at the end; a path that exists is refused unless it is a socket of this
// user that nobody answers on (one left by a run that died), which is
// replaced. A client that does not read what it is sent is dropped once
// kClientMax bytes wait for it, so it never slows the line. A thread of its
// own does the socket I/O; the main thread hands it what was received and
// takes what the clients wrote.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/com.h"

class Mirror : public LineTap {
public:
    static constexpr size_t kClientMax = 1024 * 1024;  // bytes waiting for one client
    static constexpr size_t kInputMax = 64 * 1024;     // what the clients wrote, not yet sent

    Mirror() = default;
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;
    ~Mirror() override { close(); }

    // False, with the one-line reason, when the socket cannot be made.
    bool open(const std::string& path, std::string* error);
    void close();
    bool is_open() const { return listen_fd_ >= 0; }

    void received(const uint8_t* p, int n) override;
    // What the clients wrote since the last call (main thread).
    std::string take_input();
    // Lines to tell the user ("Mirror client 2 dropped: it did not read").
    std::vector<std::string> take_notices();
    int client_count();

private:
    struct Client {
        int fd = -1;
        int id = 0;
        std::string out;  // waiting to be written, from `sent` on
        size_t sent = 0;
        bool dropped = false;
    };
    void run();
    void poke();
    void serve(Client& c, short revents);

    std::string path_;
    int listen_fd_ = -1;
    int pipe_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> poked_{false};
    std::mutex mu_;  // guards what follows
    std::vector<std::unique_ptr<Client>> clients_;
    std::string input_;
    std::vector<std::string> notices_;
    int next_id_ = 1;
};
