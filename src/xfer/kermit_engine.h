// The engine's state (one transaction) and the functions its parts share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xfer/kermit.h"
#include "xfer/kermit_rtt.h"
#include "xfer/kermit_seq.h"

namespace kermit {

inline constexpr int kMaxRetries = 10;
inline constexpr int kMaxSendNames = 500;
inline constexpr size_t kInBuf = 4096;
// After an error packet of ours: the line is read until it has been quiet
// this long, but no longer than the bound, and at most this much of what
// is not a packet goes back to the terminal. Not shortened on a fast line:
// the transaction is over, and what is waited for is the other side
// resending until it has read the error packet, once per its own time-out.
inline constexpr uint64_t kDrainQuietMs = 1500;
inline constexpr uint64_t kDrainMaxMs = 5000;
inline constexpr size_t kMaxHandBack = 512;
// The longest quiet periods (a stop-and-wait retry, the ends after a
// cancel, the end of the batch); each is shorter on a fast line.
inline constexpr uint64_t kRetryQuietMs = 1000;
inline constexpr uint64_t kCancelSendQuietMs = 2000;
inline constexpr uint64_t kCancelRecvQuietMs = 3000;
inline constexpr uint64_t kBatchEndQuietMs = 2000;

// One sequence number's slot of the sliding window.
struct WindowSlot {
    uint8_t text[kMaxWire];  // sender: the packet as sent; receiver: its data field
    int len = 0;
    int retries = 0;
    int dup_seen = -1;              // a repeated packet let pass once
    bool done = false;       // acknowledged (sender) or received (receiver)
    bool queued = false;     // sender: waiting in the resend queue
    bool resent = false;     // sender: sent more than once
    bool early = false;      // sender: its latest sending was for want of an ACK in time
    uint64_t sent_ms = 0;    // sender: when its latest sending was handed to the line; receiver: when last NAKed
    uint64_t order = 0;      // sender: the hand-over number of its latest sending
    uint64_t first_order = 0;  // sender: the hand-over number of its first sending
    int nak_first = 0;       // receiver: order numbers of the first and the latest NAK
    int nak_last = 0;        //   asking for this packet (0: never asked for)
    int overdue = 0;         // sender: resends for want of an ACK in time
};

// Sender: an ACK as it arrived.
struct AckMark {
    uint64_t order = 0;  // hand-over number of its packet's first sending
    uint64_t at_ms = 0;  // arrival
};
inline constexpr int kAckMarks = 64;

// Where a transaction stands: what the engine waits for next.
enum class State : int8_t {
    Start,       // nothing yet: the start input ('s' or 'v') comes first
    // Receiving.
    RecvInit,    // the sender's Send-Init ("S")
    RecvFile,    // a file header ("F") or the end of the batch ("B")
    RecvAttr,    // after a header: attributes ("A"), the first data ("D") or "Z"
    RecvData,    // stop and wait: data ("D") or the end of the file ("Z")
    RecvWindow,  // sliding windows: data ("D") or the end of the file ("Z")
    // Sending.
    SendInit,    // the ACK of our Send-Init
    SendAttr,    // the ACK of the header or of the first of two attribute packets
    SendData,    // the ACK of the header, the last attribute packet or a data packet
    SendWindow,  // sliding windows: ACKs and NAKs while data is still sent
    SendDrain,   // sliding windows: ACKs of the last packets after the end of the data
    SendEof,     // the ACK of "Z"
    SendBreak,   // the ACK of "B"
};

// What the engine does with an input in a state.
enum class Action : int8_t {
    StartSend,      // expands the send list, opens the first file, sends "S"
    StartReceive,   // waits a second, sends NAK 0 to ask for the Send-Init
    UserCancel,     // sends an error packet and ends the transaction
    AcceptInit,     // adopts the sender's Send-Init and acknowledges it with ours
    FileHeader,     // creates the file the header names and acknowledges it
    EndOfBatch,     // acknowledges "B" and ends the transaction
    Attributes,     // takes the length and date; refuses a file larger than the free space
    FirstData,      // writes the first data packet, then opens the window if agreed
    Eof,            // closes (or discards) the file, stamps its date, acknowledges "Z"
    WindowEof,      // "Z" inside the window: writes what is held, then as Eof
    Data,           // stop and wait: acknowledges and writes a data packet
    WindowData,     // inside the window: stores, acknowledges, asks for the gaps
    WindowTimeout,  // inside the window: a time-out or damaged packet, NAKs what is missing
    Resend,         // a NAK or time-out: the last packet goes again
    InitAcked,      // adopts the receiver's Send-Init and sends the first file's header
    HeaderAcked,    // sends the next attribute packet
    DataAcked,      // sends the next data packet (or "Z"), opening the window if agreed
    WindowAck,      // an ACK inside the window: slides it, sends more
    WindowNak,      // a NAK inside the window: queues the packet to go again
    WindowDrain,    // an ACK after the end of the data: "Z" once all are acknowledged
    EofAcked,       // the next file's header, or "B" after the last file
    BreakAcked,     // ends the transaction
    Error,          // an error packet arrived (or the other side stopped answering)
    Nak,            // anything else: NAKs the packet expected
};

enum class ScreenEvent { FileBegins, Length, Bytes, FileEnds, Discarded, Skipped, Finished };

struct Kermit {
    Kermit(XferLine& l, KermitStatus& s, XferFiles& f, KermitParams& p)
        : line(l), status(s), files(f), params(p) {}
    XferLine& line;
    KermitStatus& status;
    XferFiles& files;
    KermitParams& params;
    char parity = 'N';
    bool sending = false;

    // Line and packets.
    int chk = 1;                    // block check in use
    uint8_t in[kInBuf];
    size_t in_pos = 0, in_end = 0;
    uint8_t last[kMaxWire];         // the last packet sent, for resending
    int last_len = 0;
    char last_type = 0;
    KermitPacket pk;                // the packet just read

    // Engine.
    State state = State::Start;
    char start = 0;                 // pending start request 's' or 'v'
    int pktnum = 0;                 // sending: last sent; receiving: next expected
    int retries = 0;
    int dup_seen = -1;              // a repeated packet let pass once
    bool cancel_file = false, cancel_batch = false;
    bool user_abort = false;
    bool done = false;
    KermitOutcome out;

    // Sending.
    std::vector<std::string> names;
    size_t next_name = 0;
    std::string cur_path, cur_name;
    std::unique_ptr<XferFile> fin;
    KermitSource src;
    long long file_size = -1;
    XferTime file_mtime;
    bool eof_discard = false;       // the "Z" just sent discards the file
    std::string attrs[2];
    int attr_count = 0, attr_next = 0;
    bool data_end = false;

    // Receiving.
    std::unique_ptr<XferFile> fout;
    std::string out_name;
    KermitAttrs rattrs;
    bool write_failed = false;
    uint8_t obuf[16384];
    size_t olen = 0;

    long long file_bytes = 0;       // file bytes encoded or decoded

    // Sliding windows.
    bool win_active = false;
    int win_low = 0, win_high = 0, win_last = 0;  // win_last: last sent (sender)
    WindowSlot slots[kSeqModulus];
    int resend[kSeqModulus];               // sender: slots to send again, oldest request first
    int resend_n = 0;
    int last_ack = -1;              // receiver: the last window ACK sent
    bool damaged = false;           // the "N" just returned stands for a damaged packet
    uint64_t last_rx_ms = 0;        // when bytes last arrived
    int quiet_rounds = 0;           // receiver: NAKs on a quiet line since the last progress
    int naks_sent = 0;              // receiver: NAKs sent in the window, numbering them
    int ack_repeats = 0;            // receiver: packets left for which the ACK before goes again

    // Sender: resend timing learnt from the line.
    RttEstimate rtt;                // from every ACK of a packet sent once, all files
    uint64_t sent_at_ms = 0;        // stop and wait: when the packet now waiting for its ACK went
    bool sent_once = false;         //   and whether it has gone only once
    uint64_t handovers = 0;         // packets handed to the line in this window, numbering them
    AckMark acks[kAckMarks];        // the latest ACKs, oldest first, as a ring
    int ack_next = 0;
    bool early_off = false;         // a resend proved needless: none before the time-out for this file
    int backoff = 0;                // needless resends seen: each doubles the allowance

    // Long packets (sender): the length of the next data packets, halved
    // by an error and doubled after a run of packets acknowledged at once.
    int cur_len = 0;
    int clean_acks = 0;
    long pkt_offset = 0;            // source bytes before the last data packet
    int rx_longest = 0;             // receiver: the longest data packet seen (characters)
    // Streaming (receiver): the cancel has been told to the sender.
    bool stream_told = false;
    // A data field decoded (a long one may hold kMaxLongDecoded bytes).
    std::vector<uint8_t> decoded = std::vector<uint8_t>(kMaxLongDecoded);
};

// Packets and the line.
void send_packet(Kermit& k, char type, int seq, const uint8_t* data, int len);
void send_text_packet(Kermit& k, char type, int seq, const std::string& text);
void resend_last(Kermit& k);
// The next packet's type; 'E' with the outcome's error set (nothing sent)
// when the line has closed and nothing more waits.
char read_packet(Kermit& k, KermitPacket& pk);
bool input_waiting(Kermit& k);
void discard_input(Kermit& k);
void pause_ms(Kermit& k, uint64_t ms);
// Waits without taking input: what the host sends once the transaction is
// over (its prompt, a command's output) stays on the line for the terminal.
void wait_ms(Kermit& k, uint64_t ms);
void check_buttons(Kermit& k);
// How long the line must stay silent for the other side to have finished
// what it was sending: the engines' quiet rule (xfer_quiet_ms) for a whole
// packet of the longest we take, never more than fixed_ms.
uint64_t quiet_ms(const Kermit& k, uint64_t fixed_ms);
// Discards input until the line has been quiet for `quiet` (at most max_ms).
void purge_until_quiet(Kermit& k, uint64_t quiet, uint64_t max_ms);
// The same without taking input: what arrives stays for the terminal.
void wait_until_quiet(Kermit& k, uint64_t quiet, uint64_t max_ms);
// After an error packet of ours the other side may still have packets on
// the way, or resend its last one until it has read ours: the line is read
// until quiet (within kDrainMaxMs). Packets (MARK up to the end of line)
// are dropped; what lies between them is what the host printed once its
// Kermit had gone, and is handed back to the terminal.
void drain_after_error(Kermit& k);

// Files.
bool open_next_file(Kermit& k);  // next readable regular file of the list into fin
void close_input(Kermit& k);
// Whether the open input file holds a byte with its high bit set; the file
// is read again from its start afterwards.
bool input_has_high_bit(Kermit& k);
bool create_output(Kermit& k, const std::string& name);
void write_output(Kermit& k, const uint8_t* data, size_t n);
void write_decoded(Kermit& k, const uint8_t* field, int len);
bool close_output(Kermit& k, bool discard);

// Screen.
void kermit_screen(Kermit& k, ScreenEvent e, long long value = 0);

// Sliding windows.
void window_start_sender(Kermit& k);
void window_start_receiver(Kermit& k);
int window_oldest(const Kermit& k);
// Sender: processes an ACK or NAK and sends new packets while there is room.
// Return false on failure (a slot resent too often).
void window_ack(Kermit& k, int seq);
bool window_nak(Kermit& k, int seq);
void window_fill(Kermit& k);
// Sender: sends what may go now without waiting: the oldest packet again
// when its ACK is clearly late, packets asked for again, then new ones,
// keeping little queued on the line.
void window_pump(Kermit& k);
// Sender: the time to look again at the line's transmit queue when more
// waits to be sent, or at the oldest packet's ACK allowance, or deadline
// when that comes first or nothing waits.
uint64_t window_wake(Kermit& k, uint64_t deadline);
// Receiver: asks again for the gaps when the line has gone quiet.
void window_recv_idle(Kermit& k);
bool window_all_done(const Kermit& k);
// Receiver.
bool window_data(Kermit& k, int seq, const uint8_t* data, int len);
bool window_timeout(Kermit& k, int seq);
void window_flush(Kermit& k);

// Engine pieces shared between files.
bool send_data_packet(Kermit& k);   // false at the end of the data
void end_with_error(Kermit& k, const char* text);
void send_eof(Kermit& k, bool discard);
// An error packet arrived: the outcome takes its text and the transaction ends.
void take_error(Kermit& k);
// An ACK carrying "X" (stop this file) or "Z" (stop the batch) sets the cancel flags.
bool ack_says_stop(Kermit& k);

// Long packets (sender): the data packet length at the start, after an
// error and after a packet acknowledged at once.
void length_start(Kermit& k);
void length_error(Kermit& k);
void length_clean(Kermit& k);
// Stop and wait: the last packet goes again; a long data packet that
// failed is built again, shorter, from the file (the same number).
void retry_last(Kermit& k);

// Streaming: whether a whole packet line waits (or the line has closed),
// so that reading it will not wait; the sender's data of one file with no
// ACK per packet, up to its "Z".
bool packet_waiting(Kermit& k);
void stream_file(Kermit& k);
// The error text when a packet is lost or damaged while streaming.
inline constexpr char kStreamError[] = "Transmission error on reliable link";
// The error text of a file with eight-bit bytes that a seven-bit line
// cannot carry because eighth-bit prefixing was not agreed.
inline constexpr char kEightBitRefused[] = "File has 8-bit data; 8th-bit prefixing refused";
// The error text that tells the other side the user gave the transfer up.
inline constexpr char kUserCancelled[] = "Cancelled by user";
// The outcome's error text when the line closed under the transaction.
inline constexpr char kLineClosed[] = "Connection closed";

}  // namespace kermit
