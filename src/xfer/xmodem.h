// The Xmodem family engine: Xmodem (checksum), Xmodem CRC, Xmodem 1K, Ymodem
// batches and streaming Ymodem-G. Sans-I/O: everything goes through the
// XferLine, XferStatus and XferFiles it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "xfer/protocols.h"
#include "xfer/xfer_env.h"
#include "xfer/xfer_quiet.h"

// One file (Xmodem), a batch with header blocks (Ymodem), or a batch
// streamed without answers to each block (Ymodem-G).
enum class XmBatch : int8_t { None, Ymodem, YmodemG };

// The engine's mode: CRC-16 allowed (a receiver starts with "C", else
// NAK), 1024-byte blocks allowed, the batch mode. A send may turn the
// batch mode into YmodemG when the receiver asks with "G".
struct XmMode {
    bool crc = true;
    bool one_k = false;
    XmBatch batch = XmBatch::None;
    // A send's start request (C, G or NAK) that arrived in terminal mode
    // just before the send began; 0 none. Taken as the first request.
    uint8_t start_seen = 0;
};

// The mode variables set by the front end before each run (the program's,
// kept in its context).
XmMode& xm_mode();

// Result codes of xm_receive and xm_send.
enum XmResult : int {
    kXmOk = 0,
    kXmFailed = 1,      // too many errors or no start
    kXmCancelled = 2,   // by the user, or a purge that never found quiet
    kXmRemoteCan = 3,   // two CANs from the other side
    kXmShort = 4,       // a batch file ended before its announced length (it is kept)
    kXmFileError = -1,  // a file could not be opened, created or written
};

// The program's entry points: the engine over the program's line, status
// window and files, with the global mode variables.
XmResult xm_receive(const char* file_name, const char* dir);
XmResult xm_send(const xfer_file_entry* list);

// The engine proper, for any line, status and file store.
struct XmEnv {
    XferLine& line;
    XferStatus& status;
    XferFiles& files;
    bool rts_cts = false;  // the live RTS/CTS setting: Ymodem-G holds the sender during writes
};
XmResult xm_receive_with(XmEnv& env, XmMode& mode, const char* file_name, const char* dir);
XmResult xm_send_with(XmEnv& env, XmMode& mode, const xfer_file_entry* list);

namespace xm {

// The family's modes by name: what a receive of each protocol asks for.
// Every Xmodem send offers CRC (the receiver chooses), so an Xmodem or
// Xmodem CRC send runs in kCrc.
inline constexpr XmMode kChecksum{false, false, XmBatch::None};  // Xmodem
inline constexpr XmMode kCrc{true, false, XmBatch::None};        // Xmodem CRC
inline constexpr XmMode k1K{true, true, XmBatch::None};          // Xmodem 1K
inline constexpr XmMode kYmodem{true, true, XmBatch::Ymodem};
inline constexpr XmMode kYmodemG{true, true, XmBatch::YmodemG};

// The row of the protocol table a run of the family shows in the status
// window once the receiver has chosen CRC: Ymodem-G, Ymodem, Xmodem 1K or
// Xmodem CRC (a checksum run is plain Xmodem).
XferProtocolId crc_protocol(XmBatch batch, bool one_k);

// Wire format.
inline constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15,
                         CAN = 0x18, BS = 0x08, CTRL_Z = 0x1a;
inline constexpr int kMaxBlock = 1024 + 5;  // STX, number, complement, data, CRC
// A block's size on the wire.
constexpr int wire_size(bool one_k, bool crc) { return 3 + (one_k ? 1024 : 128) + (crc ? 2 : 1); }

// Waits in BIOS ticks (18.2 a second).
inline constexpr int kByteWait = 182;
inline constexpr int kShortWait = 45;
inline constexpr int kPurgeLimit = 1820;

uint16_t crc16(const uint8_t* data, size_t len);
uint8_t checksum(const uint8_t* data, size_t len);

// The wait for the rest of a block of n bytes at a speed code (baud / 100).
int block_wait_ticks(int n, int baud_code);

// A purge waits for silence as xfer_quiet_ms says, for the rest of what
// the other side may still be sending (up to a whole block when the error
// was seen early): a sender still putting out a bad block is not taken for
// silent, and the block it sends in answer to our NAK is not purged.

// Fills out with SOH/STX, number, complement, data (padded with zeros to
// len) and the check; returns the block's size on the wire.
int build_block(uint8_t* out, uint8_t number, const uint8_t* data, int data_len, int len,
                bool crc);

// Checks a block after its first byte: rest = number, complement, data,
// check.
enum class BlockCheck : int8_t {
    Good,
    BadNumber,  // the number and its complement disagree
    BadCheck,   // the checksum or CRC is wrong
};
BlockCheck check_block(const uint8_t* rest, int data_len, bool crc);

// A Ymodem header block's data (128 or 1024 bytes, block_len): the name (up to the first NUL)
// and the decimal length after it (up to a NUL or space; *has_length is
// false when no digits are there, and a length too large for 32 bits reads
// as none), then after a space the modification time in octal seconds
// since 1970 (0 when absent or zero). no_room: the name has no NUL
// before the block's last byte, so nothing after it can be read.
struct Header {
    std::string name;
    long length = 0;
    bool has_length = false;
    long long mtime = 0;
    bool no_room = false;
};
Header parse_header(const uint8_t* data, int block_len = 128);

// The name a received file is stored under, in the case it was sent: only
// the part after the last "\", "/" or ":", then made safe (xfer_safe_name).
// Empty when nothing usable is left ("", ".", "..").
std::string stored_name(const std::string& sent);

// Seconds since 1970 as the local calendar time a file's date is set in.
XferTime local_time_of(long long seconds);

// The 128 data bytes of a header for a file (name, NUL, length, time,
// mode) or, for an empty name, the zero header.
// mtime: seconds since 1970 (UTC), written in octal after the length, and
// mode: the file's Unix permission bits, in octal after it (0 for either
// leaves it and what follows out), as rz and sb read them.
void make_header(uint8_t* data128, const std::string& name, long length, long long mtime = 0,
                 unsigned mode = 0);

}  // namespace xm
