// The named values the transfer layer's entry points, status window and
// engines share: which way the files go, and how a transfer ended.
#pragma once

#include <cstdint>

// Receive: the other side sends. Send: we do.
enum class XferDirection : int8_t { Receive, Send };

// The rows of the status window that hold values (at its value column),
// as the Kermit engine addresses them.
enum XferRow : int {
    kXferRowProtocol = 1,
    kXferRowFileName = 3,
    kXferRowFileSize = 4,
    kXferRowBytes = 6,
    kXferRowStatus = 7,
};

// How a transfer ended, as its entry point tells its caller.
enum class XferResult : int8_t {
    Complete,   // every file arrived whole
    Cancelled,  // the user stopped it (" Cancel " or Esc)
    Failed,     // anything else short of complete: an error, no answer, a file kept short
};
