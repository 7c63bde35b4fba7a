// CompuServe B+ file transfer engine. The host drives the exchange: it sends
// ENQ, then packets that say which file the PC sends or receives. All line,
// status and file work goes through the interfaces the engine is given.
#pragma once

#include <cstdint>
#include <string>

#include "xfer/xfer_env.h"

inline constexpr uint8_t kBpEtx = 3;
inline constexpr uint8_t kBpEnq = 5;
inline constexpr uint8_t kBpDle = 16;
inline constexpr uint8_t kBpXon = 17;
inline constexpr uint8_t kBpXoff = 19;
inline constexpr uint8_t kBpNak = 21;

// Largest data part after the type letter: 8 x 128 for "N" packets plus room
// for a host that sends a little more.
inline constexpr int kBpMaxData = 1032;
inline constexpr int kBpSlots = 3;
inline constexpr int kBpMaxErrors = 10;         // per packet exchange
inline constexpr int kBpDefaultDataSize = 511;  // before a "+" exchange
inline constexpr int kBpParamCount = 18;        // bytes of the PC's "+" packet

// The files of the transfer directory. Names given here are single plain
// components; the engine refuses or reduces anything else before it asks.
struct BplusFiles {
    virtual ~BplusFiles() = default;
    // Opens an existing regular file for reading; false when there is none.
    virtual bool open_read(const std::string& name, long* size) = 0;
    virtual int read(uint8_t* buf, int max) = 0;  // bytes read, 0 at the end, -1 error
    // Creates (or replaces) a file for writing.
    virtual bool create(const std::string& name) = 0;
    virtual int write(const uint8_t* buf, int len) = 0;  // bytes written
    virtual void close() = 0;
    // The directory the files lie in, as the user knows it.
    virtual std::string where() const { return "."; }
};

struct BplusSlot {
    int seq = 0;
    uint8_t type = 0;
    int len = 0;  // bytes after the type letter
    uint8_t data[kBpMaxData] = {};
};

// How a packet exchange went, in the link layer and the transfers.
enum class BpStep : int8_t {
    Ok,      // it went on in order (a failure packet the host acknowledged included)
    Failed,  // it failed: too many errors, the host's failure packet, the user's cancel
};

// Result of bplus_run.
enum BplusEnd {
    kBpEndText = 0,       // the host went back to text
    kBpEndCancelled = 1,  // the user cancelled while the PC waited for the host
    kBpEndFailed = 2,     // a packet exchange failed ("Transfer Cancelled")
};

struct Bplus {
    Bplus(XferLine& l, XferStatus& st, BplusFiles& f) : line(l), status(st), files(f) {}
    XferLine& line;
    XferStatus& status;
    BplusFiles& files;
    int char_timeout_ms = 15000;  // the transmit time-out during transfers

    // Link state, reset by every ENQ.
    int seq_num = 0;  // last sequence number sent or accepted
    int data_size = kBpDefaultDataSize;
    int window = 1;
    bool use_crc = false;
    bool params_done = false;
    bool high_unquote = true;  // DLE c with c > 95 gives (c & 31) + 128
    uint8_t host_params[4] = {};
    int host_p1 = 0;  // the host's first parameter, kept but unused

    // Send window: slots[head] is the oldest outstanding packet.
    BplusSlot slots[kBpSlots];
    int head = 0;
    int outstanding = 0;
    bool sending_failure = false;
    bool silent = false;          // the last byte waited for did not come
    bool user_cancelled = false;  // the user asked to stop

    // The packet bplus_read_packet accepted last.
    int rx_seq = 0;
    uint8_t rx_type = 0;
    int rx_len = 0;  // bytes after the type letter
    uint8_t rx_data[kBpMaxData] = {};
};

// Runs until the host returns to text, an exchange fails or the user cancels.
// enq_pending: the terminal's last received byte before the command was ENQ.
BplusEnd bplus_run(Bplus& s, bool enq_pending);

// Link layer (bplus_link.cpp).
BplusSlot& bplus_next_slot(Bplus& s);
BpStep bplus_send_packet(Bplus& s, int length);
BpStep bplus_wait_ack(Bplus& s);
BpStep bplus_flush_acks(Bplus& s);  // waits until nothing is outstanding
BpStep bplus_read_packet(Bplus& s, bool lead_in_read = false);
// Sends a failure packet: Ok when the host acknowledged it.
BpStep bplus_fail(Bplus& s, uint8_t reason);
void bplus_send_ack(Bplus& s);
void bplus_reset_link(Bplus& s);

// Packet bytes (bplus_packet.cpp).
uint8_t bplus_checksum_add(uint8_t sum, uint8_t b);
uint16_t bplus_crc_add(uint16_t crc, uint8_t b);
uint16_t bplus_crc(const uint8_t* p, int n);
bool bplus_needs_quote(uint8_t b);
// The wire form of a packet (lead-in to check) into out; returns its length.
// out must hold bplus_frame_max() bytes.
int bplus_frame(const BplusSlot& slot, bool use_crc, uint8_t* out);
constexpr int bplus_frame_max() {
    return 2 + 1 + 2 * (1 + kBpMaxData) + 1 + 4;
}

// File names from the host (bplus_names.cpp).
// The last component of a host path ("C:\DIR\FILE.TXT" gives "FILE.TXT");
// "" when nothing usable is left.
std::string bplus_base_name(const std::string& host_name);
// True when name is one plain component a file may be opened by: not empty,
// no drive or directory part, not "." or "..".
bool bplus_plain_name(const std::string& name);
