// Sending: "rz" and ZRQINIT, the receiver's ZRINIT (CRC-32, escaping, its
// buffer), ZFILE, ZDATA streamed in subpackets with a window of ZCRCQ
// acknowledgements when the receiver cannot overlap its disk writes, backing
// up on ZRPOS with shorter subpackets that lengthen again, ZEOF, ZFIN, "OO".
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "xfer/protocols.h"
#include "xfer/zmodem_files.h"
#include "xfer/zmodem_link.h"

namespace {

using namespace zm;

constexpr uint64_t kAnswerWaitMs = 10000;
// ZRQINIT goes again every 2 s for a minute: a receiver started before us
// has sent its ZRINIT already (or into the line's reopening) and answers
// only the next ZRQINIT.
constexpr uint64_t kStartWaitMs = 2000;
constexpr int kStartTries = 30;
constexpr int kTries = 10;           // unanswered headers before giving up
constexpr int kErrors = 40;          // ZRPOS, ZNAK and refusals in a row without progress
constexpr int kMinSubpacket = 64;
constexpr int kGoodToLengthen = 8;   // subpackets without an error before the length doubles

enum class FileEnd : int8_t { Done, Skipped, Failed };

class Sender {
public:
    Sender(ZmEnv& env, const ZmSendOptions& opts) : env_(env), link_(env), opts_(opts) {
        max_len_ = std::clamp(opts.max_subpacket, kMinSubpacket, kMaxSubpacket);
    }

    ZmResult run(const xfer_file_entry* list) {
        env_.status.show_protocol(xfer_shown(XferProtocolId::Zmodem));
        env_.status.show_status("Waiting for the receiver");
        ZmResult r = start();
        int files_left = 0;
        long long bytes_left = 0;
        for (const xfer_file_entry* e = list; e; e = e->next) {
            long size = 0;
            ++files_left;
            if (env_.files.open_read(e->path, &size)) bytes_left += size;
        }
        for (const xfer_file_entry* e = list; e && r == ZmResult::Ok; e = e->next) {
            r = send_file(*e, files_left, bytes_left);
            --files_left;
        }
        if (r == ZmResult::Ok) finish();
        if (r != ZmResult::Ok && r != ZmResult::RemoteCancelled && !link_.line_closed()) link_.send_cancel();
        if (link_.line_closed() && r != ZmResult::Ok) {
            end_.reason = XferReason::Closed;
            if (r == ZmResult::Cancelled) r = ZmResult::Failed;
        }
        if (r != ZmResult::Ok && r != ZmResult::Cancelled) end_.failed = true;
        env_.status.show_status(r == ZmResult::Ok ? "Transfer complete" : "End of transmission");
        if (r == ZmResult::Ok) env_.status.show_moved(moved_);
        end_.receiving = false;
        if (end_.reason != XferReason::None || !end_.notes.empty()) env_.status.show_end(end_);
        return r;
    }

private:
    // The receiver's ZRINIT, asked for with ZRQINIT.
    ZmResult start() {
        // What waits from before (a receiver's early ZRINIT, a cancelled
        // transfer's CANs) is stale: ZRQINIT asks for a fresh ZRINIT.
        link_.drop_input();
        link_.send("rz\r");
        for (int tries = 0; tries < kStartTries; ++tries) {
            link_.send_hex(Header::at(ZRQINIT, 0));
            for (;;) {
                const Got g = link_.next(kStartWaitMs);
                if (g == Got::TimedOut || g == Got::BadHeader) break;
                if (ZmResult r = stop_of(g); r != ZmResult::Ok) return r;
                if (g != Got::Header) continue;
                const Header& h = link_.dec.header();
                if (h.type == ZRINIT) {
                    take_rinit(h);
                    return ZmResult::Ok;
                }
                if (h.type == ZCHALLENGE) link_.send_hex(Header::at(ZACK, h.pos()));
                if (h.type == ZCAN || h.type == ZABORT) return remote_cancel();
            }
        }
        end_.reason = XferReason::NoAnswer;
        return ZmResult::Failed;
    }

    void take_rinit(const Header& h) {
        const uint8_t caps = h.f0();
        link_.crc32 = (caps & CANFC32) != 0;
        if (caps & ESCCTL) link_.esc = Escaper(true);
        overlap_ = (caps & CANOVIO) && (caps & CANFDX);
        rx_buffer_ = h.b[0] | h.b[1] << 8;
    }

    // What ends every wait: the user, the other side, the line.
    ZmResult stop_of(Got g) {
        switch (g) {
        case Got::UserCancel: return ZmResult::Cancelled;
        case Got::Closed: return ZmResult::Failed;
        case Got::Cancel: return remote_cancel();
        default: return ZmResult::Ok;
        }
    }

    ZmResult send_file(const xfer_file_entry& e, int files_left, long long bytes_left) {
        long size_l = 0;
        file_ = env_.files.open_read(e.path, &size_l);
        if (!file_) {
            end_.reason = XferReason::Message;
            end_.text = "Cannot read " + e.name;
            return ZmResult::FileError;
        }
        size_ = size_l;
        XferFileInfo info;
        long long mtime = 0;
        unsigned mode = 0;
        if (env_.files.file_info(e.path, &info)) {
            mtime = info.modified_seconds;
            mode = info.mode;
        }
        env_.status.show_file_name(e.name.c_str());
        env_.status.show_file_size(size_l);
        env_.status.show_bytes(0);
        const std::string offer = file_offer_data(e.name, size_, mtime, mode, files_left, bytes_left);
        long long pos = 0;
        skipped_mid_ = false;
        ZmResult r = offer_file(offer, &pos);
        if (r != ZmResult::Ok) return r;
        if (pos < 0) {  // skipped
            env_.status.show_status("Skipped by the receiver");
            file_.reset();
            return ZmResult::Ok;
        }
        const long long from = pos;
        r = send_data(pos);
        file_.reset();
        if (r == ZmResult::Ok && !skipped_mid_) moved_ += size_ - from;
        return r;
    }

    // ZFILE until the receiver answers with ZRPOS (*pos) or ZSKIP (*pos -1).
    ZmResult offer_file(const std::string& offer, long long* pos) {
        int errors = 0;
        for (int tries = 0; tries < kTries;) {
            std::string out;
            put_bin_header(out, Header::flags(ZFILE, opts_.resume ? ZCRESUM : ZCBIN), link_.crc32, link_.esc);
            put_subpacket(out, reinterpret_cast<const uint8_t*>(offer.data()), offer.size(), ZCRCW,
                          link_.crc32, link_.esc);
            link_.send(out);
            for (;;) {
                const Got g = link_.next(kAnswerWaitMs);
                if (ZmResult r = stop_of(g); r != ZmResult::Ok) return r;
                if (g == Got::TimedOut) {
                    ++tries;
                    break;
                }
                if (g != Got::Header) continue;
                const Header& h = link_.dec.header();
                if (h.type == ZRPOS) {
                    if (h.pos() <= static_cast<uint64_t>(size_)) {
                        *pos = h.pos();
                        return ZmResult::Ok;
                    }
                    // A position past the end of the file is refused.
                    if (++errors > kErrors) return fail_message("The receiver asks past the end of the file");
                    continue;
                }
                if (h.type == ZSKIP) {
                    *pos = -1;
                    return ZmResult::Ok;
                }
                if (h.type == ZCRC) {
                    link_.send_hex(Header::at(ZCRC, file_crc()));
                    continue;
                }
                if (h.type == ZCAN || h.type == ZABORT) return remote_cancel();
                if (h.type == ZRINIT || h.type == ZNAK) {
                    if (++errors > kErrors) return fail_message("Too many errors");
                    break;  // offer it again
                }
            }
        }
        end_.reason = XferReason::NoAnswer;
        return ZmResult::Failed;
    }

    // The file's CRC-32 for a receiver that compares before it resumes.
    uint32_t file_crc() {
        if (file_->rewind() != 0) return 0;
        uint32_t crc = 0xffffffffu;
        uint8_t buf[4096];
        long n;
        while ((n = file_->read(buf, sizeof buf)) > 0) crc = crc32_update(buf, static_cast<size_t>(n), crc);
        return ~crc;
    }

    // Reads on from pos.
    bool seek_to(long long pos) {
        if (file_->seek(pos) == 0) return true;
        if (file_->rewind() != 0) return false;
        uint8_t buf[4096];
        while (pos > 0) {
            const long n = file_->read(buf, std::min<long long>(pos, sizeof buf));
            if (n <= 0) return false;
            pos -= n;
        }
        return true;
    }

    // How the data phase goes on after something the receiver said.
    enum class Next : int8_t { Go, Restart, Wait, End };

    ZmResult send_data(long long pos) {
        len_ = std::min(max_len_, 1024);
        if (rx_buffer_ > 0) len_ = std::min(len_, std::max(kMinSubpacket, rx_buffer_));
        good_ = 0;
        last_rpos_ = -1;
        int errors = 0, timeouts = 0;
        std::vector<uint8_t> buf(static_cast<size_t>(kMaxSubpacket));
        for (;;) {
            if (skip_) {  // the receiver said ZSKIP mid-file
                skip_ = false;
                skipped_mid_ = true;
                return ZmResult::Ok;
            }
            if (!seek_to(pos)) {
                end_.reason = XferReason::Message;
                end_.text = "Cannot read the file";
                return ZmResult::FileError;
            }
            env_.status.show_status("Sending");
            acked_ = pos;
            std::string out;
            put_bin_header(out, Header::at(ZDATA, static_cast<uint32_t>(pos)), link_.crc32, link_.esc);
            link_.send(out);
            bool restart = false;
            bool at_end = false;
            while (!restart && !at_end) {
                // What the receiver said meanwhile (a ZRPOS, a ZACK).
                Next n = Next::Go;
                ZmResult r = listen(&pos, &n, &errors, false);
                if (r != ZmResult::Ok) return r;
                if (n == Next::Restart) {
                    restart = true;
                    break;
                }
                const long want = static_cast<long>(std::min<long long>(len_, size_ - pos));
                long got = want > 0 ? file_->read(buf.data(), want) : 0;
                if (got < 0) {
                    end_.reason = XferReason::Message;
                    end_.text = "Cannot read the file";
                    return ZmResult::FileError;
                }
                at_end = pos + got >= size_ || got < want;
                const End end = at_end ? ZCRCE : choose_end(pos + got);
                out.clear();
                put_subpacket(out, buf.data(), static_cast<size_t>(got), end, link_.crc32, link_.esc);
                link_.send(out);
                pos += got;
                env_.status.show_bytes(static_cast<long>(pos));
                if (++good_ >= kGoodToLengthen && len_ < max_len_) {
                    len_ = std::min(max_len_, len_ * 2);
                    good_ = 0;
                }
                if (end == ZCRCW) {
                    // The frame ends there: the next goes under a new ZDATA.
                    r = await_ack(&pos, &restart, &errors, &timeouts);
                    if (r != ZmResult::Ok) return r;
                    restart = true;
                    continue;
                }
                r = pace(&pos, &restart, &errors);
                if (r != ZmResult::Ok) return r;
            }
            if (restart) continue;
            // The file has gone: ZEOF until the receiver takes it (ZRINIT)
            // or asks for a part again (ZRPOS).
            bool again = false;
            for (int tries = 0; !again; ++tries) {
                if (tries >= kTries) {
                    end_.reason = XferReason::NoAnswer;
                    return ZmResult::Failed;
                }
                out.clear();
                put_bin_header(out, Header::at(ZEOF, static_cast<uint32_t>(pos)), link_.crc32, link_.esc);
                link_.send(out);
                for (;;) {
                    const Got g = link_.next(kAnswerWaitMs);
                    if (ZmResult r = stop_of(g); r != ZmResult::Ok) return r;
                    if (g == Got::TimedOut) break;
                    if (g != Got::Header) continue;
                    const Header& h = link_.dec.header();
                    if (h.type == ZRINIT || h.type == ZSKIP) return ZmResult::Ok;
                    if (h.type == ZCAN || h.type == ZABORT) return remote_cancel();
                    if (h.type == ZRPOS) {
                        Next n = Next::Go;
                        ZmResult r = take_answer(h, &pos, &n, &errors);
                        if (r != ZmResult::Ok) return r;
                        if (n == Next::Restart) {
                            again = true;
                            break;
                        }
                        continue;
                    }
                    if (h.type == ZNAK) break;
                }
            }
        }
    }

    // ZCRCQ now and then so a receiver that cannot overlap its writes
    // keeps us within its window; ZCRCW when its buffer is full.
    End choose_end(long long next_pos) {
        if (rx_buffer_ > 0 && next_pos - acked_ + len_ > rx_buffer_) return ZCRCW;
        if (!overlap_ && next_pos - acked_ >= window()) return ZCRCQ;
        return ZCRCG;
    }
    long long window() const { return 8LL * 1024; }

    // Waits for the ZACK of a ZCRCW subpacket.
    ZmResult await_ack(long long* pos, bool* restart, int* errors, int* timeouts) {
        for (;;) {
            const Got g = link_.next(kAnswerWaitMs);
            if (ZmResult r = stop_of(g); r != ZmResult::Ok) return r;
            if (g == Got::TimedOut) {
                if (++*timeouts > kTries) {
                    end_.reason = XferReason::NoAnswer;
                    return ZmResult::Failed;
                }
                back_up(acked_, pos);
                *restart = true;
                return ZmResult::Ok;
            }
            if (g != Got::Header) continue;
            Next n = Next::Go;
            ZmResult r = take_answer(link_.dec.header(), pos, &n, errors);
            if (r != ZmResult::Ok) return r;
            if (n == Next::Restart) {
                *restart = true;
                return ZmResult::Ok;
            }
            if (link_.dec.header().type == ZACK) return ZmResult::Ok;
        }
    }

    // Keeps little queued on the line, so a ZRPOS is answered soon, and a
    // receiver without overlap within the window; listens meanwhile.
    ZmResult pace(long long* pos, bool* restart, int* errors) {
        XferLine& line = env_.line;
        for (;;) {
            Next n = Next::Go;
            ZmResult r = listen(pos, &n, errors, false);
            if (r != ZmResult::Ok) return r;
            if (n == Next::Restart) {
                *restart = true;
                return ZmResult::Ok;
            }
            const bool queue_full = link_.queued() > 2 * len_;
            const bool window_full = !overlap_ && *pos - acked_ > 2 * window();
            if (!queue_full && !window_full) return ZmResult::Ok;
            if (env_.status.cancel_requested()) return ZmResult::Cancelled;
            if (window_full) {
                const Got g = link_.next(kAnswerWaitMs);
                if (ZmResult s = stop_of(g); s != ZmResult::Ok) return s;
                if (g == Got::TimedOut) {
                    back_up(acked_, pos);
                    *restart = true;
                    return ZmResult::Ok;
                }
                if (g == Got::Header) {
                    r = take_answer(link_.dec.header(), pos, &n, errors);
                    if (r != ZmResult::Ok) return r;
                    if (n == Next::Restart) {
                        *restart = true;
                        return ZmResult::Ok;
                    }
                }
                continue;
            }
            // Until about half a subpacket has gone out at the set speed,
            // 5 ms at the most (a pty or a socket may be much faster).
            const uint64_t cps = static_cast<uint64_t>(std::max(1, line.baud_code()) * 10);
            const uint64_t half = static_cast<uint64_t>(len_) * 500 / cps;
            line.wait(line.now_ms() + std::clamp<uint64_t>(half, 1, 5));
        }
    }

    // Takes whatever complete headers wait, without waiting.
    ZmResult listen(long long* pos, Next* next, int* errors, bool) {
        for (;;) {
            const Got g = link_.poll();
            if (g == Got::TimedOut) return ZmResult::Ok;
            if (ZmResult r = stop_of(g); r != ZmResult::Ok) return r;
            if (env_.status.cancel_requested()) return ZmResult::Cancelled;
            if (g != Got::Header) continue;
            ZmResult r = take_answer(link_.dec.header(), pos, next, errors);
            if (r != ZmResult::Ok || *next == Next::Restart) return r;
        }
    }

    ZmResult take_answer(const Header& h, long long* pos, Next* next, int* errors) {
        switch (h.type) {
        case ZACK:
            if (h.pos() <= *pos && h.pos() > acked_) acked_ = h.pos();
            *errors = 0;
            break;
        case ZRPOS:
            if (h.pos() > static_cast<uint64_t>(size_)) {  // refused
                if (++*errors > kErrors) return fail_message("The receiver asks past the end of the file");
                break;
            }
            // Errors count in a row: a ZRPOS further on than the last
            // shows that data got through between them.
            if (static_cast<long long>(h.pos()) > last_rpos_) *errors = 0;
            last_rpos_ = h.pos();
            if (++*errors > kErrors) return fail_message("Too many errors");
            back_up(h.pos(), pos);
            *next = Next::Restart;
            break;
        case ZSKIP:
            *pos = size_;
            *next = Next::Restart;
            skip_ = true;
            break;
        case ZCAN:
        case ZABORT: return remote_cancel();
        default: break;
        }
        return ZmResult::Ok;
    }

    // A ZRPOS: from there again, with shorter subpackets for a while.
    void back_up(long long to, long long* pos) {
        env_.status.show_status("Backing up");
        link_.by_speed = true;  // from now on little waits queued where the line cannot count it
        *pos = to;
        len_ = std::max(kMinSubpacket, len_ / 2);
        good_ = 0;
        if (to > acked_ || to < acked_) acked_ = to;
    }

    void finish() {
        for (int tries = 0; tries < 3; ++tries) {
            link_.send_hex(Header::at(ZFIN, 0));
            for (;;) {
                const Got g = link_.next(kAnswerWaitMs / 2);
                if (g == Got::TimedOut || stop_of(g) != ZmResult::Ok) return;
                if (g == Got::Header && link_.dec.header().type == ZFIN) {
                    link_.send("OO");
                    // The line is reopened when the transfer ends, which
                    // drops what it still holds: "OO" must be out first,
                    // or rz waits for it (ten seconds at 9600).
                    drain_output();
                    return;
                }
            }
        }
    }

    // Waits (a second at most) until what was written has gone out.
    void drain_output() {
        XferLine& line = env_.line;
        // A wait ends early when bytes arrive, which are not read here: the
        // waits are counted as well as timed.
        const uint64_t deadline = line.now_ms() + 1000;
        for (int n = 0; n < 200 && line.tx_pending() > 0 && line.now_ms() < deadline; ++n)
            line.wait(std::min(deadline, line.now_ms() + 5));
        // The last two bytes' time on the wire, for a line that cannot count.
        const uint64_t cps = static_cast<uint64_t>(std::max(1, line.baud_code()) * 10);
        const uint64_t until = line.now_ms() + 2000 / cps + 2;
        for (int n = 0; n < 20 && line.now_ms() < until; ++n) line.wait(until);
    }

    ZmResult remote_cancel() {
        end_.reason = XferReason::Message;
        end_.text = "The receiver cancelled";
        return ZmResult::RemoteCancelled;
    }
    ZmResult fail_message(const std::string& text) {
        end_.reason = XferReason::Message;
        end_.text = text;
        return ZmResult::Failed;
    }

    ZmEnv& env_;
    Link link_;
    ZmSendOptions opts_;
    std::unique_ptr<XferFile> file_;
    long long size_ = 0, acked_ = 0, moved_ = 0, last_rpos_ = -1;
    bool overlap_ = true, skip_ = false, skipped_mid_ = false;
    int rx_buffer_ = 0;
    int max_len_ = 1024, len_ = 1024, good_ = 0;
    XferEnd end_;
};

}  // namespace

ZmResult zm_send_with(ZmEnv& env, const xfer_file_entry* list, const ZmSendOptions& opts) {
    Sender s(env, opts);
    return s.run(list);
}
