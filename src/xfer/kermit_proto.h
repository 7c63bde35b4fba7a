// Kermit packet layer without I/O: character transforms, block checks, packet
// framing and parsing, data field encoding and decoding, the Send-Init
// exchange, attribute packets and file name conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "xfer/kermit_seq.h"
#include "xfer/xfer_env.h"

namespace kermit {

inline constexpr uint8_t tochar(int x) { return static_cast<uint8_t>(x + 32); }
inline constexpr int unchar(uint8_t c) { return static_cast<int>(c) - 32; }
inline constexpr uint8_t ctl(uint8_t c) { return static_cast<uint8_t>(c ^ 64); }

inline constexpr uint8_t kMark = 1;      // SOH
inline constexpr uint8_t kMyEol = 13;    // the end-of-line I ask for
inline constexpr uint8_t kMyQctl = '#';
inline constexpr uint8_t kMyQbin = '&';
inline constexpr uint8_t kMyRept = '~';
inline constexpr int kMyMaxl = 90;
inline constexpr int kMyTime = 10;
inline constexpr int kMyWindow = 31;
inline constexpr int kCapAttr = 8;
inline constexpr int kCapWindows = 4;
inline constexpr int kCapLong = 2;
inline constexpr int kMyCapas = kCapAttr | kCapWindows | kCapLong;
// The WHATAMI field after the long-packet and checkpoint fields: its flag
// bit says the field is meant, and the streaming bit that its sender can
// stream (send data with no ACK per packet) on a reliable line.
inline constexpr int kWhatamiFlag = 32;
inline constexpr int kWhatamiStream = 8;

// A packet line is collected up to this many characters (the longest
// normal packet is 96 with padding left out; the rest is slack for noise).
inline constexpr int kMaxLine = 199;
// LEN counts at most 94 characters in a normal (not extended) packet.
inline constexpr int kMaxLen = 94;
// An extended (long) packet: LEN is tochar(0), and LENX1, LENX2 count the
// data and check characters, at most 95 * 95 - 1; a header check follows.
inline constexpr int kMaxLongLen = 95 * 95 - 1;
inline constexpr int kLongHeader = 6;  // LEN SEQ TYPE LENX1 LENX2 HCHECK
// A long packet's line is collected up to this many characters.
inline constexpr int kMaxLongLine = kMaxLongLen + kLongHeader + 1 + 64;
// The shortest long-packet length worth agreeing (a peer that offers
// less gets normal packets), and the length a peer that names none takes.
inline constexpr int kLongDefault = 500;
// A long packet is taken up to this much longer than the length offered:
// C-Kermit counts one character more than it is offered, as it sends LEN
// 95 in a normal packet of 90 characters.
inline constexpr int kLongSlack = 8;
// Padding asked for by the other side is clamped to this, so a packet on
// the wire never exceeds kMaxWire.
inline constexpr int kMaxPad = 94;
inline constexpr int kMaxWire = 2 * kMaxPad + 1 + kLongHeader + kMaxLongLen + 1;
// One data field (at most a line) decodes to at most a run of 94 bytes for
// every three characters.
inline constexpr size_t kMaxDecoded = kMaxLine / 3 * 94 + 2;
inline constexpr size_t kMaxLongDecoded = kMaxLongLine / 3 * 94 + 2;
inline constexpr int kMaxRun = 94;

// Whether data packets may stream (go with no ACK each): never, on a line
// that is reliable end to end (a network connection), or always.
enum class KermitStreaming : uint8_t { Off, Auto, On };

// The protocol variables, kept from one transfer to the next.
struct KermitParams {
    // What this side offers, from the settings. The defaults are the
    // plain protocol's: 90-character packets, full control prefixing, no
    // streaming; the program sets its own before each transfer.
    int my_maxlx = kMyMaxl;  // the longest packet I take: above 94, long packets are offered
    int my_window = kMyWindow;  // 1: no sliding windows offered
    KermitStreaming stream_mode = KermitStreaming::Off;
    bool line_reliable = false;  // the line is reliable end to end (kermit_run asks the line)
    bool cautious = false;   // control characters the line carries go unprefixed
    bool xon_xoff = false;   // the line uses Xon/Xoff: those stay prefixed
    bool parity_line = false;  // the line has parity (set per transfer): full prefixing
    int line_cps = 0;          // the line's characters a second (set per transfer; 0 unknown)

    int spsiz = kMyMaxl;    // length of the normal packets I send (their MAXL)
    int long_len = 0;       // length of the long packets I may send (0: none agreed)
    bool streaming = false; // data packets stream (both sides offered it)
    int timeout = 7;        // seconds I wait for a packet (their TIME)
    int npad = 0;           // padding I send
    uint8_t padc = 0;
    uint8_t seol = 13;      // end-of-line I send
    uint8_t rctl = '#';     // their control prefix
    bool ebq_on = false;    // eighth-bit prefixing
    uint8_t ebq = kMyQbin;
    bool rpt_on = false;    // repeat compression
    uint8_t rpt = kMyRept;
    int chk_req = 3;        // block check requested in my next "S"
    int chk_adopted = 1;    // the type agreed in the last exchange
    bool attr = false;      // attribute packets agreed
    bool windows = false;   // sliding windows agreed
    int window = 0;         // window size agreed
};

// Block checks over the characters of a packet from LEN to the end of DATA.
int kermit_check_len(int type);  // 1, 2 or 3 characters
void kermit_block_check(int type, const uint8_t* p, size_t n, uint8_t out[3]);
uint16_t kermit_crc16(const uint8_t* p, size_t n);

// Even or odd parity in bit 7 ('E', 'O'); anything else leaves c alone.
uint8_t kermit_parity(char parity, uint8_t c);

// Builds a packet (padding, MARK .. CHECK, padding, EOL) into out, which
// must hold kMaxWire bytes; parity is applied to every character. Returns
// the length. A field too long for LEN (94) makes an extended packet when
// long packets were agreed (up to kMaxLongLen), else len is clamped so LEN
// never exceeds 94.
int kermit_frame(const KermitParams& p, char parity, int chk, char type, int seq,
                 const uint8_t* data, int len, uint8_t* out);

// A parsed packet: its type (an upper-case letter, or '?' for any other
// type character), sequence number and the data field as received.
struct KermitPacket {
    char type = 0;
    int seq = 0;
    int len = 0;
    uint8_t data[kMaxLongLine + 1] = {};
};

// Parses one collected line (EOL removed). Returns the packet type, or 'Q'
// for a damaged line. chk is the block check in use; with parity the line's
// characters are already masked to 7 bits. max_long: the longest extended
// length taken (0: an extended packet is damaged); a packet whose header
// check fails, or whose extended length exceeds it or the line, is damaged.
char kermit_parse(const uint8_t* line, int n, int chk, KermitPacket& pk, int max_long = 0);
// The longest extended length this side takes (0 when none is offered).
int kermit_long_accept(const KermitParams& p);
// The data field limit of a packet of total length len (its MAXL or the
// agreed long length) with the check type chk.
int kermit_field_limit(int len, int chk);
// Whether a byte goes with the control prefix: every control character
// under full prefixing or on a 7-bit line; under cautious prefixing only
// those the line may not carry (MARK, the ends of line, NUL, DEL, 255,
// their 8-bit twins, and Xon/Xoff and theirs when the line uses them).
bool kermit_ctl_prefixed(const KermitParams& p, uint8_t b);

// One unit of file data: byte b repeated n times (1..94). Writes at most 5
// characters; returns how many.
int kermit_encode(const KermitParams& p, uint8_t b, int n, uint8_t* out);

// Decodes a data field into out (at most cap bytes are written; the rest is
// dropped). Returns the decoded length.
size_t kermit_decode(const KermitParams& p, const uint8_t* in, int len, uint8_t* out, size_t cap);

// Where data fields are filled from: a file or a string.
struct KermitSource {
    XferFile* file = nullptr;  // not owned
    std::string text;
    size_t text_pos = 0;
    uint8_t buf[8192];
    size_t pos = 0, end = 0;
    bool eof = false;
    long consumed = 0;  // source bytes encoded so far
    // A seven-bit line without eighth-bit prefixing: a byte with its high
    // bit set cannot be sent. kermit_get_data stops before it and sets
    // high_bit rather than send it with the bit lost.
    bool seven_bit = false;
    bool high_bit = false;

    void use_text(const std::string& s);
    void use_file(XferFile* f);
    // Makes at least want bytes available unless the source ends first.
    size_t avail(size_t want);
    bool at_end() { return avail(1) == 0; }
};

// Fills one data field of at most limit characters; a unit that does not
// fit whole waits for the next field. Returns the field length (0 at end).
int kermit_get_data(const KermitParams& p, KermitSource& src, int limit, uint8_t* out);

// The Send-Init data field I send (11 characters; with long packets or
// streaming offered, 19: the long length, checkpointing (none) and
// WHATAMI follow), into out (at least kInitMax). in_ack: the field goes in
// the ACK of a received "S" (the check type is the one just adopted).
inline constexpr int kInitMax = 24;
int kermit_send_init_data(const KermitParams& p, char parity, bool in_ack, uint8_t* out);
// Adopts the other side's Send-Init field. as_sender: the field came in the
// ACK of my "S" (the repeat prefix must then be the one I offered).
void kermit_adopt_init(KermitParams& p, char parity, bool as_sender, const uint8_t* d, int len);

// Attribute packets.
struct KermitAttrs {
    long long length = -1;  // declared length in bytes, -1 unknown
    std::string date;       // "yyyymmdd hh:mm:ss" text as received
};
// Builds one or two attribute fields (length, then date) within limit.
int kermit_build_attrs(long long length, const std::string& date, int limit, std::string out[2]);
void kermit_parse_attrs(const uint8_t* d, int len, KermitAttrs& a);
// The date text ("yyyymmdd hh:mm:ss") of a local modification time.
std::string kermit_format_date(const XferTime& t);
// DOS date and time words from an attribute date text; false leaves the
// file unstamped (day or month 0, or a date part of 5 characters or less).
bool kermit_dos_stamp(const std::string& text, uint16_t* dos_date, uint16_t* dos_time);
// The local time the DOS words stand for, fields as stored (they may lie
// out of range and carry over when the time is set).
XferTime kermit_dos_time(uint16_t dos_date, uint16_t dos_time);

// Name conversions.
std::string kermit_remote_name(const std::string& local);
std::string kermit_local_name(const std::string& received);

}  // namespace kermit
