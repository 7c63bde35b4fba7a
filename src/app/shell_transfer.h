// --send PROTOCOL FILE... and --receive PROTOCOL [DIR]: one transfer of
// any row of the protocol table, run headless. Exit status 0 only when
// every file is complete; otherwise 1, with the names of the files that
// are not on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/auto_switches.h"
#include "xfer/xfer_watch.h"

struct XferProtocol;

// What a headless transfer shows: the files in the order they began, and
// with progress on, a one-line progress on standard error ("name  40960 of
// 1048576 bytes", at most five times a second), ended with its line when
// the transfer ends.
class TransferProgress : public XferWatch {
public:
    explicit TransferProgress(bool progress) : progress_(progress) {}
    ~TransferProgress() override { end_line(); }
    void file_name(const char* name) override;
    void file_size(long n) override { size_ = n; }
    void bytes(long n) override { show(n, false); }
    void closed() override { end_line(); }
    std::vector<std::string> names;

private:
    void show(long n, bool now);
    void end_line();
    bool progress_;
    bool shown_ = false;
    long size_ = -1;
    uint64_t last_ = 0;
};

// A protocol by the name the table gives it, letter case, blanks, "-",
// "_" and "+" aside ("ymodem-g", "xmodem1k", "compuservebplus"); null
// when no row has it.
const XferProtocol* shell_protocol_named(const std::string& name);

// What is wrong with the transfer the switches ask for (an unknown
// protocol, a file to send that cannot be read, too many files for a
// one-file protocol, a directory that is not one), "" when nothing or no
// transfer is asked.
std::string shell_transfer_problem(const AutoSwitches& a);

// Runs it on the open line: the exit status. A one-line progress goes to
// standard error when that is a terminal.
int shell_transfer(const AutoSwitches& a);
