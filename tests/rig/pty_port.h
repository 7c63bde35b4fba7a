// A raw pty whose slave end is COM1's device for one test; the test holds
// the master end (the far side of the line) and a second descriptor on the
// slave that keeps the pty alive between opens. Made after rig::reset():
// the port's device is set in the context current then. Going, it closes
// the port, gives COM1 its default device again and closes both ends.
#pragma once

#include <string>

namespace rig {

class PtyPort {
public:
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    bool ok() const { return master >= 0; }
    // Writes all of s into the line (a test failure when the pty refuses).
    void write_master(const std::string& s);
    // What the program has written, as far as it arrives with no pause of
    // wait_ms.
    std::string drain_master(int wait_ms);
    void close_master();

    int master = -1;
    int slave_keep = -1;
};

}  // namespace rig
