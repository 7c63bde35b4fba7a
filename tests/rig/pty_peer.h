// The far end of a pseudo-terminal: the program opens the slave path as its
// serial line, the test reads and writes the master.
#pragma once

#include <string>

namespace rig {

class PtyPeer {
public:
    PtyPeer();  // raw mode, non-blocking master
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& slave_path() const { return slave_; }
    int master_fd() const { return master_; }
    void send(const std::string& bytes);
    // Reads what arrived within ms milliseconds (stops early once `until`
    // has been seen, when given).
    std::string receive(int ms, const std::string& until = "");

private:
    int master_ = -1;
    int slave_keep_ = -1;  // held open so the master never sees a hang-up
    std::string slave_;
};

}  // namespace rig
