// The Zmodem engine: batches both ways with 16- or 32-bit CRCs, streaming
// with recovery from the last good position, crash recovery. Sans-I/O:
// everything goes through the XferLine, XferStatus and XferFiles it is given.
#pragma once

#include <string>

#include "xfer/xfer_env.h"

struct ZmEnv {
    XferLine& line;
    XferStatus& status;
    XferFiles& files;
};

enum class ZmResult : int8_t {
    Ok,
    Failed,           // too many errors, no answer, a file refused
    Cancelled,        // by the user
    RemoteCancelled,  // the other side cancelled (ZCAN, five CANs, ZABORT)
    FileError,        // a file could not be read, created or written
};

struct ZmSendOptions {
    bool resume = false;        // offer crash recovery (ZCRESUM) for every file
    int max_subpacket = 1024;   // 1024, or up to 8192 when the receiver's buffer allows
};

struct ZmReceiveOptions {
    // Bytes that arrived in terminal mode before the receive began (the
    // sender's ZRQINIT that started it); decoded first.
    std::string already;
    bool offer_crc32 = true;  // false: the sender keeps to 16-bit CRCs
};

// Receives a batch into dir ("" the current directory).
ZmResult zm_receive_with(ZmEnv& env, const std::string& dir, const ZmReceiveOptions& opts = {});
// Sends the files of the list.
ZmResult zm_send_with(ZmEnv& env, const xfer_file_entry* list, const ZmSendOptions& opts = {});
