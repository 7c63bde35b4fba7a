// The Kermit state machine: kermit_run, kermit_input, the state table and
// its actions.
#include <cctype>
#include <cstring>
#include <memory>

#include "xfer/kermit_engine.h"

namespace kermit {
namespace {

// Inputs besides packet types: 's' start sending, 'v' start receiving,
// 'a' abort the transaction, 'c' the user pressed " Cancel ".
Action action_for(State state, char in) {
    switch (in) {
    case 'E': return Action::Error;
    case 'a': return Action::UserCancel;
    case 's': return Action::StartSend;
    case 'v': return Action::StartReceive;
    default: break;
    }
    using S = State;
    using A = Action;
    static const struct {
        State state;
        char in;
        Action action;
    } table[] = {
        {S::RecvFile, 'F', A::FileHeader},     {S::RecvFile, 'B', A::EndOfBatch},
        {S::RecvData, 'D', A::Data},           {S::RecvData, 'Z', A::Eof},
        {S::SendInit, 'Y', A::InitAcked},      {S::SendInit, 'N', A::Resend},
        {S::SendData, 'Y', A::DataAcked},      {S::SendData, 'N', A::Resend},
        {S::SendEof, 'Y', A::EofAcked},        {S::SendEof, 'N', A::Resend},
        {S::SendBreak, 'Y', A::BreakAcked},    {S::SendBreak, 'N', A::Resend},
        {S::RecvInit, 'S', A::AcceptInit},     {S::RecvAttr, 'A', A::Attributes},
        {S::RecvAttr, 'D', A::FirstData},      {S::RecvAttr, 'Z', A::Eof},
        {S::SendAttr, 'Y', A::HeaderAcked},    {S::SendWindow, 'Y', A::WindowAck},
        {S::SendWindow, 'N', A::WindowNak},    {S::RecvWindow, 'D', A::WindowData},
        {S::RecvWindow, 'N', A::WindowTimeout}, {S::RecvWindow, 'Z', A::WindowEof},
        {S::SendDrain, 'Y', A::WindowDrain},   {S::SendDrain, 'N', A::WindowNak},
    };
    for (const auto& e : table)
        if (e.state == state && e.in == in) return e.action;
    return Action::Nak;
}

void ack(Kermit& k, int seq, const char* data = "") {
    send_packet(k, 'Y', seq, reinterpret_cast<const uint8_t*>(data), static_cast<int>(std::strlen(data)));
}
void nak(Kermit& k, int seq) { send_packet(k, 'N', seq, nullptr, 0); }
const char* cancel_reply(const Kermit& k) { return k.cancel_batch ? "Z" : k.cancel_file ? "X" : ""; }
bool cancelled(const Kermit& k) { return k.cancel_file || k.cancel_batch; }


void reset_transaction(Kermit& k) {
    k.out = KermitOutcome{};
    k.pktnum = 0;
    k.chk = 1;
    k.retries = 0;
    k.cancel_file = k.cancel_batch = false;
    k.win_active = false;
    // Long packets and streaming hold only once a Send-Init exchange agrees them.
    k.params.long_len = 0;
    k.params.streaming = false;
    k.cur_len = 0;
    k.rx_longest = 0;
}

// Eleven failed reads in a row: tell the other side and end as if it had
// sent an error.
char give_up(Kermit& k) {
    send_text_packet(k, 'E', k.pktnum, "Other side timed out.");
    const char* text = "Timed out.";
    k.pk.len = static_cast<int>(std::strlen(text));
    std::memcpy(k.pk.data, text, static_cast<size_t>(k.pk.len));
    k.out.error = true;
    k.out.error_ours = true;
    k.out.error_text = text;
    return 'E';
}

// Lets the line go quiet before a packet is sent again: up to TIME - 2
// passes in which input is dropped for a quiet period (a second on a slow
// line, a packet's time and a margin on a fast one), then as long again to
// see whether anything still arrives.
void quiet_line(Kermit& k) {
    const uint64_t quiet = quiet_ms(k, kRetryQuietMs);
    for (int pass = 0; pass < k.params.timeout - 2; ++pass) {
        uint64_t deadline = k.line.now_ms() + quiet;
        do {
            discard_input(k);
            k.line.wait(deadline);
        } while (k.line.now_ms() < deadline);
        discard_input(k);
        deadline = k.line.now_ms() + quiet;
        bool heard = false;
        while (!(heard = k.line.rx_count() > 0) && k.line.now_ms() < deadline) k.line.wait(deadline);
        if (!heard) break;
    }
}

void error_packet(Kermit& k, const char* text);

// Receiving streamed data: no ACK is awaited for data packets, so none is
// ever resent; a packet lost or damaged ends the transfer.
bool streaming_in(const Kermit& k) { return k.params.streaming && !k.sending && k.state == State::RecvData; }

char kermit_input(Kermit& k) {
    if (k.user_abort) return 'c';  // pressed while the data streamed
    if (k.start) {
        char c = k.start;
        k.start = 0;
        return c;
    }
    for (;;) {
        if (k.win_active && k.retries > kMaxRetries) return give_up(k);
        char t = read_packet(k, k.pk);
        check_buttons(k);
        if (k.user_abort) return 'c';
        if (t == 'E' && k.out.error) return 'E';  // the line closed
        if (t != 'T' && t != 'Q' && t == k.last_type) continue;  // our own packet echoed
        if (t == 'E') return 'E';
        // A streaming sender learns of a lost data packet only now, its
        // "Z" already sent: the NAK of anything but the "Z" (or of the
        // packet after it, which stands for its ACK) ends the transfer.
        if (k.sending && k.params.streaming && k.state == State::SendEof && t == 'N' && k.pk.seq != k.pktnum &&
            k.pk.seq != seq_next(k.pktnum)) {
            error_packet(k, kStreamError);
            return 'E';
        }
        if (streaming_in(k)) {
            if (t == 'T') {
                if (++k.retries > kMaxRetries) return give_up(k);
                continue;
            }
            if (t == 'Q' || (t == 'D' && k.pk.seq != k.pktnum)) {
                error_packet(k, kStreamError);
                return 'E';
            }
        }
        if (!k.win_active) {
            // A windowed sender goes on past the first data packet after the
            // attributes; when that one was damaged, the next ones open the
            // window here rather than being taken for strays.
            if (t == 'D' && k.state == State::RecvAttr && k.params.windows && !k.sending &&
                k.pk.seq != k.pktnum && seq_distance(k.pktnum, k.pk.seq) < k.params.window) {
                window_start_receiver(k);
                k.state = State::RecvWindow;
                k.retries = 0;
                return t;
            }
            if (t != 'T' && t != 'Q' && t != 'N' && k.pk.seq == k.pktnum) {
                k.retries = 0;
                // Stop and wait times the line for the window that follows.
                if (k.sending && t == 'Y' && k.sent_once)
                    k.rtt.sample((k.line.now_ms() - k.sent_at_ms) * 1000);
                return t;
            }
            // The packet before again. The first copy has most likely
            // crossed our ACK on the line and is let pass: answering it would
            // put a stale ACK on the line, which C-Kermit takes as a reason to
            // send its next packet twice, and so on for every packet after.
            // A second copy means our ACK was lost: it is answered at once.
            bool repeat = !k.sending && t != 'T' && t != 'Q' && t != 'N' && k.pk.seq == seq_prev(k.pktnum);
            if (repeat && k.dup_seen != k.pk.seq) {
                k.dup_seen = k.pk.seq;
                continue;
            }
            if (++k.retries > kMaxRetries) return give_up(k);
            // A receiver answers a damaged packet at once too: the sender
            // is retransmitting, so the line never goes quiet, and waiting
            // for it would outlast the sender's own retries.
            bool damaged_data = !k.sending && t == 'Q';
            if (!repeat && !damaged_data) quiet_line(k);
            retry_last(k);
            continue;
        }
        k.damaged = t == 'Q';
        if (t == 'T' || t == 'Q') {
            if (t == 'T') ++k.retries;
            k.pk.type = 'N';
            k.pk.seq = window_oldest(k);
            k.pk.len = 0;
            return 'N';
        }
        if (t == 'N') {
            ++k.retries;
            return 'N';
        }
        k.retries = 0;
        return t;
    }
}

void finish(Kermit& k) {
    close_input(k);
    if (k.fout && !cancelled(k)) {
        // A partly received file stays; the end reports it as incomplete.
        k.out.kept_name = k.out_name;
        k.out.kept_bytes = k.file_bytes;
    }
    close_output(k, cancelled(k));
    k.done = true;
}

void error_packet(Kermit& k, const char* text) {
    send_text_packet(k, 'E', k.pktnum, text);
    k.out.error = true;
    k.out.error_ours = true;
    k.out.error_text = text;
}

}  // namespace

bool ack_says_stop(Kermit& k) {
    if (k.pk.len <= 0) return false;
    if (k.pk.data[0] == 'X') k.cancel_file = true;
    else if (k.pk.data[0] == 'Z') k.cancel_file = k.cancel_batch = true;
    else return false;
    return true;
}

namespace {

// Sending -----------------------------------------------------------------

// Sends the current file's "F" packet; its attributes follow when agreed.
// With parity on the line and no eighth-bit prefixing agreed, a file with
// eight-bit bytes cannot arrive intact: the transaction ends with an error
// packet instead of delivering it with the high bits stripped.
void begin_file(Kermit& k) {
    k.src.seven_bit = (k.parity == 'E' || k.parity == 'O') && !k.params.ebq_on;
    if (k.src.seven_bit && input_has_high_bit(k)) {
        end_with_error(k, kEightBitRefused);
        return;
    }
    k.attr_count = kermit_build_attrs(k.file_size, kermit_format_date(k.file_mtime),
                                      k.params.spsiz - kermit_check_len(k.chk) - 3, k.attrs);
    k.attr_next = 0;
    kermit_screen(k, ScreenEvent::FileBegins);
    kermit_screen(k, ScreenEvent::Length, k.file_size);
    k.pktnum = seq_next(k.pktnum);
    send_text_packet(k, 'F', k.pktnum, k.cur_name);
    k.state = k.params.attr ? State::SendAttr : State::SendData;
}


// Start sending: the send list, the first file, the Send-Init.
void act_start_send(Kermit& k) {
    reset_transaction(k);
    k.sending = true;
    std::vector<std::string> list;
    if (k.names.size() == 1) {
        std::string upper = k.names[0];
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!kermit_expand(k.files, k.names[0], list) && !kermit_expand(k.files, upper, list)) list.clear();
    } else {
        list = k.names;
        if (list.size() > kMaxSendNames) list.clear();
    }
    k.names = list;
    k.next_name = 0;
    if (!open_next_file(k)) {
        k.done = true;  // nothing to send: not a packet goes out
        return;
    }
    uint8_t init[kInitMax];
    int n = kermit_send_init_data(k.params, k.parity, false, init);
    send_packet(k, 'S', 0, init, n);
    k.state = State::SendInit;
}

// The Send-Init was acknowledged.
void act_init_acked(Kermit& k) {
    kermit_adopt_init(k.params, k.parity, true, k.pk.data, k.pk.len);
    k.chk = k.params.chk_adopted;
    length_start(k);
    if (!k.fin) {
        error_packet(k, "Can't open file");
        finish(k);
        return;
    }
    begin_file(k);
}

// The file header (or the first of two attribute packets) was acknowledged.
void act_header_acked(Kermit& k) {
    if (ack_says_stop(k)) {
        send_eof(k, true);
        return;
    }
    k.pktnum = seq_next(k.pktnum);
    const std::string& a = k.attrs[k.attr_next++];
    send_packet(k, 'A', k.pktnum, reinterpret_cast<const uint8_t*>(a.data()), static_cast<int>(a.size()));
    k.state = k.attr_next >= k.attr_count ? State::SendData : State::SendAttr;
}

}  // namespace

void send_eof(Kermit& k, bool discard) {
    k.win_active = false;
    k.pktnum = seq_next(k.pktnum);
    send_packet(k, 'Z', k.pktnum, reinterpret_cast<const uint8_t*>("D"), discard ? 1 : 0);
    close_input(k);
    k.eof_discard = discard;
    kermit_screen(k, discard ? ScreenEvent::Discarded : ScreenEvent::FileEnds, k.file_size);
    k.state = State::SendEof;
}

bool send_data_packet(Kermit& k) {
    uint8_t field[kMaxLongLen];
    k.pkt_offset = k.src.consumed;
    int len = k.cur_len > 0 ? k.cur_len : k.params.spsiz;
    int n = kermit_get_data(k.params, k.src, kermit_field_limit(len, k.chk), field);
    if (k.src.high_bit) {  // the file changed after it was looked at
        end_with_error(k, kEightBitRefused);
        return false;
    }
    if (n == 0) {
        k.data_end = true;
        return false;
    }
    k.pktnum = seq_next(k.pktnum);
    send_packet(k, 'D', k.pktnum, field, n);
    k.file_bytes = k.src.consumed;
    if (k.pktnum % 4 == 0) kermit_screen(k, ScreenEvent::Bytes, k.file_bytes);
    return true;
}

void end_with_error(Kermit& k, const char* text) {
    error_packet(k, text);
    finish(k);
}

namespace {

// A header, attribute or data packet was acknowledged.
void act_data_acked(Kermit& k) {
    bool stop = ack_says_stop(k);
    if (stop || cancelled(k)) {
        send_eof(k, true);
        return;
    }
    if (k.last_type == 'D' && k.sent_once) length_clean(k);
    if (k.params.streaming) {
        stream_file(k);
        return;
    }
    if (!send_data_packet(k)) {
        if (!k.done) send_eof(k, false);
        return;
    }
    if (k.params.windows) {
        window_start_sender(k);
        k.state = State::SendWindow;
    }
}

// An ACK inside the window.
void act_window_ack(Kermit& k) {
    bool stop = ack_says_stop(k);
    window_ack(k, k.pk.seq);
    if (!(stop || k.data_end || cancelled(k))) return;
    if (cancelled(k) || !k.win_active) {
        purge_until_quiet(k, quiet_ms(k, kCancelSendQuietMs), kCancelSendQuietMs);
        send_eof(k, cancelled(k));
    } else if (window_all_done(k)) {
        send_eof(k, false);
    } else {
        k.state = State::SendDrain;
    }
}

// A NAK inside the window.
void act_window_nak(Kermit& k) {
    if (!window_nak(k, k.pk.seq)) end_with_error(k, "Timed out.");
}

// An ACK while the window drains after the last data packet.
void act_window_drain(Kermit& k) {
    ack_says_stop(k);
    window_ack(k, k.pk.seq);
    if (window_all_done(k)) send_eof(k, cancelled(k));
}

// End of file acknowledged: the next file, or the end of the batch.
void act_eof_acked(Kermit& k) {
    if (!k.eof_discard) ++k.out.files_done;
    else ++k.out.files_discarded;
    k.cancel_file = false;
    if (!k.cancel_batch && open_next_file(k)) {
        begin_file(k);
        return;
    }
    k.pktnum = seq_next(k.pktnum);
    send_packet(k, 'B', k.pktnum, nullptr, 0);
    k.state = State::SendBreak;
}

// Receiving ---------------------------------------------------------------

// Start receiving: NAK 0 asks for the Send-Init.
void act_start_receive(Kermit& k) {
    reset_transaction(k);
    k.sending = false;
    pause_ms(k, 1000);
    nak(k, 0);
    k.state = State::RecvInit;
}

// The sender's Send-Init.
void act_accept_init(Kermit& k) {
    kermit_adopt_init(k.params, k.parity, false, k.pk.data, k.pk.len);
    uint8_t init[kInitMax];
    int n = kermit_send_init_data(k.params, k.parity, true, init);
    send_packet(k, 'Y', k.pk.seq, init, n);
    k.chk = k.params.chk_adopted;
    k.pktnum = seq_next(k.pk.seq);
    k.state = State::RecvFile;
}

void begin_window_or_data(Kermit& k) {
    k.stream_told = false;
    if (k.params.windows && !k.params.streaming) {
        window_start_receiver(k);
        k.state = State::RecvWindow;
    } else {
        k.state = State::RecvData;
    }
}

// A file header.
void act_file_header(Kermit& k) {
    uint8_t name[256];
    size_t n = kermit_decode(k.params, k.pk.data, k.pk.len, name, 255);
    std::string local = kermit_local_name(std::string(reinterpret_cast<char*>(name), n));
    if (!create_output(k, local)) {
        end_with_error(k, "Can't open file");
        return;
    }
    ack(k, k.pk.seq);
    k.pktnum = seq_next(k.pk.seq);
    k.cancel_file = false;
    kermit_screen(k, ScreenEvent::FileBegins);
    if (k.params.attr) k.state = State::RecvAttr;
    else begin_window_or_data(k);
}

// End of batch.
void act_end_of_batch(Kermit& k) {
    ack(k, k.pk.seq);
    k.cancel_file = k.cancel_batch = false;
    wait_until_quiet(k, quiet_ms(k, kBatchEndQuietMs), kBatchEndQuietMs);
    k.done = true;
}

// Attributes.
void act_attributes(Kermit& k) {
    kermit_parse_attrs(k.pk.data, k.pk.len, k.rattrs);
    if (k.rattrs.length >= 0) {
        kermit_screen(k, ScreenEvent::Length, k.rattrs.length);
        uint64_t free = k.files.free_bytes(".");
        // A file system that cannot tell its free space (0) is not refused.
        if (free > 0 && static_cast<unsigned long long>(k.rattrs.length) > free) {
            k.cancel_file = true;
            end_with_error(k, "Not enough disk space");
            return;
        }
    }
    ack(k, k.pk.seq);
    k.pktnum = seq_next(k.pk.seq);
}

void data_packet(Kermit& k) {
    // Streamed data is not acknowledged; a cancel is told once, in an ACK.
    if (!k.params.streaming) {
        ack(k, k.pk.seq, cancel_reply(k));
    } else if (cancelled(k) && !k.stream_told) {
        ack(k, k.pk.seq, cancel_reply(k));
        k.stream_told = true;
    }
    if (!cancelled(k)) write_decoded(k, k.pk.data, k.pk.len);
    k.pktnum = seq_next(k.pk.seq);
    if (k.pk.seq % 4 == 0) kermit_screen(k, ScreenEvent::Bytes, k.file_bytes);
}

// The first data packet after the attributes.
void act_first_data(Kermit& k) {
    data_packet(k);
    begin_window_or_data(k);
}

// End of file.
void act_eof(Kermit& k) {
    bool discard = (k.pk.len > 0 && k.pk.data[0] == 'D') || cancelled(k);
    if (!discard && !close_output(k, false)) {
        // The data could not all be written: the file is not reported done.
        close_output(k, true);
        end_with_error(k, "Not enough disk space");
        return;
    }
    ack(k, k.pk.seq);
    if (discard) {
        close_output(k, true);
        kermit_screen(k, ScreenEvent::Discarded);
        ++k.out.files_discarded;
    } else {
        if (k.params.attr && !k.rattrs.date.empty()) kermit_stamp_date(k.files, k.out_name, k.rattrs.date);
        if (k.rattrs.length >= 0) kermit_screen(k, ScreenEvent::FileEnds, k.rattrs.length);
        ++k.out.files_done;
    }
    k.pktnum = seq_next(k.pk.seq);
    k.state = State::RecvFile;
}

// End of file inside the window.
void act_window_eof(Kermit& k) {
    if (!cancelled(k)) {
        window_flush(k);
        if (k.win_low != k.pk.seq) {  // data missing before the "Z"
            end_with_error(k, "Protocol Error");
            return;
        }
    }
    k.win_active = false;
    k.pktnum = k.pk.seq;
    act_eof(k);
}

// Data inside the window.
void act_window_data(Kermit& k) {
    if (cancelled(k)) {
        ack(k, k.pk.seq, k.cancel_batch ? "Z" : "X");
        purge_until_quiet(k, quiet_ms(k, kCancelRecvQuietMs), kCancelRecvQuietMs);
        return;
    }
    if (!window_data(k, k.pk.seq, k.pk.data, k.pk.len)) end_with_error(k, "Protocol Error");
}

// Time-out or damaged packet inside the window.
void act_window_timeout(Kermit& k) {
    if (!window_timeout(k, k.pk.seq)) end_with_error(k, "Timed out.");
}


void run_action(Kermit& k, Action action) {
    switch (action) {
    case Action::StartSend: act_start_send(k); break;
    case Action::StartReceive: act_start_receive(k); break;
    case Action::UserCancel:
        error_packet(k, "User cancelled transaction");
        finish(k);
        break;
    case Action::AcceptInit: act_accept_init(k); break;
    case Action::FileHeader: act_file_header(k); break;
    case Action::EndOfBatch: act_end_of_batch(k); break;
    case Action::Attributes: act_attributes(k); break;
    case Action::FirstData: act_first_data(k); break;
    case Action::Eof: act_eof(k); break;
    case Action::WindowEof: act_window_eof(k); break;
    case Action::Data: data_packet(k); break;
    case Action::WindowData: act_window_data(k); break;
    case Action::WindowTimeout: act_window_timeout(k); break;
    case Action::Resend: retry_last(k); break;
    case Action::InitAcked: act_init_acked(k); break;
    case Action::HeaderAcked: act_header_acked(k); break;
    case Action::DataAcked: act_data_acked(k); break;
    case Action::WindowAck: act_window_ack(k); break;
    case Action::WindowNak: act_window_nak(k); break;
    case Action::WindowDrain: act_window_drain(k); break;
    case Action::EofAcked: act_eof_acked(k); break;
    case Action::BreakAcked: k.done = true; break;
    case Action::Error: take_error(k); break;
    case Action::Nak: nak(k, k.pktnum); break;
    }
}

}  // namespace

// An error packet arrived (or the other side stopped answering).
void take_error(Kermit& k) {
    if (!k.out.error) {
        uint8_t text[256];
        size_t n = kermit_decode(k.params, k.pk.data, k.pk.len, text, 200);
        k.out.error = true;
        k.out.error_text.assign(reinterpret_cast<char*>(text), n);
    }
    finish(k);  // a partly received file stays unless a cancel was asked for
}

}  // namespace kermit

KermitResult kermit_run(XferLine& line, KermitStatus& status, XferFiles& files,
                        kermit::KermitParams& params, XferDirection direction, char parity,
                        const std::vector<std::string>& names, KermitOutcome* outcome) {
    using namespace kermit;
    char par = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    if (par != 'N' && par != 'E' && par != 'O') return KermitResult::BadParity;
    params.parity_line = par != 'N';
    params.line_reliable = line.reliable();
    params.line_cps = line.baud_code() * 10;
    auto k = std::make_unique<Kermit>(line, status, files, params);
    k->parity = par;
    k->start = direction == XferDirection::Send ? 's' : 'v';
    k->names = names;
    k->state = State::Start;
    pause_ms(*k, 1000);
    while (!k->done) {
        char c = kermit_input(*k);
        if (k->user_abort) break;
        run_action(*k, action_for(k->state, c));
    }
    if (k->user_abort) {
        // " Cancel " or Esc: an error packet stops the other side at once,
        // and what it still had on the way never reaches the terminal.
        send_text_packet(*k, 'E', k->pktnum, kUserCancelled);
        close_input(*k);
        close_output(*k, true);
        drain_after_error(*k);
        status.show_moved(k->out.file_bytes + k->file_bytes);
        if (outcome) *outcome = k->out;
        return KermitResult::Cancelled;
    }
    if (k->out.error_ours) drain_after_error(*k);
    kermit_screen(*k, ScreenEvent::Finished);
    if (XferEnd end = kermit_end(k->out, direction); end.reason != XferReason::None || !end.kept_name.empty())
        status.show_end(end);
    status.show_moved(k->out.file_bytes + k->file_bytes);
    if (outcome) *outcome = k->out;
    return KermitResult::Ended;
}

XferEnd kermit_end(const KermitOutcome& out, XferDirection direction) {
    XferEnd end;
    end.receiving = direction == XferDirection::Receive;
    end.kept_name = out.kept_name;
    end.kept_bytes = out.kept_bytes;
    if (!out.error) return end;
    end.failed = true;
    if (!out.error_ours) {
        end.reason = XferReason::Message;
        end.text = out.error_text;
    } else if (out.error_text == kermit::kLineClosed) {
        end.reason = XferReason::Closed;
    } else if (out.error_text == "Timed out.") {
        end.reason = XferReason::NoAnswer;
    } else if (out.error_text == "Not enough disk space") {
        end.reason = XferReason::DiskFull;
    } else if (out.error_text == "Can't open file") {
        end.reason = XferReason::CannotWrite;
    } else {
        end.reason = XferReason::Message;
        end.text = out.error_text;
    }
    return end;
}
