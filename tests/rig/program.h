// A headless program for tests: the help directory is a temporary one with
// the first-run defaults, COM1 is the in-memory line whose far end the test
// drives, the terminal screen is initialised and the port open.
#pragma once

#include <string>

#include "rig/rig.h"
#include "rig/tempdir.h"
#include "serial/memory_line.h"

namespace rig {

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    serial::MemoryFar& far();
    const TempDir& dir() const { return dir_; }

    // Runs main-loop passes until one finds nothing to do (at most limit).
    int run(int limit = 1000);
    // The host sends bytes; the program takes them in.
    void host_sends(const std::string& bytes);
    // The user types text (ordinary characters); the program sends it.
    void user_types(const std::string& text);
    // What the program sent since the last call.
    std::string sent();

    // Reopens COM1 with the live settings (after a test changed them).
    void reopen();

private:
    TempDir dir_;
};

}  // namespace rig
