// Sending: start negotiation, header and data blocks built one ahead into a
// second buffer, retries, the zero header at the end of a batch.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "xfer/xmodem.h"
#include "xfer/xmodem_link.h"

namespace {

using namespace xm;

enum class Kind { Header, ZeroHeader, Data, Eot };

// How long the zero header's request or answer is waited for.
constexpr uint64_t kZeroHeaderWaitMs = 2000;

struct Block {
    uint8_t bytes[kMaxBlock];
    int size = 0;
    Kind kind = Kind::Eot;
    const char* status = nullptr;
    long sent_after = 0;  // the bytes-sent figure once this block is out
    // What building it consumed, so a block built for the wrong mode can be
    // given back and built again.
    int data_read = 0;
    bool built_crc = false, built_1k = false;
    long remaining_before = 0, sent_before = 0;
    uint8_t number_before = 0;
};

class Sender {
public:
    Sender(XmEnv& env, XmMode& mode) : env_(env), mode_(mode), link_(env) {}

    int run(const xfer_file_entry* list) {
        int result = send_all(list);
        if (link_.closed() && result == kXmCancelled) {
            result = kXmFailed;
            XferEnd end;
            end.receiving = false;
            end.reason = XferReason::Closed;
            end.failed = true;
            env_.status.show_end(end);
        }
        if (result != kXmOk && !link_.closed()) link_.send_cancel();
        if (file_) file_->close();
        file_.reset();
        link_.status("End of transmission");
        return result;
    }

private:
    int open_entry(const xfer_file_entry* e) {
        if (file_) file_->close();
        file_.reset();
        if (!e) return kXmFileError;
        long size = 0;
        file_ = env_.files.open_read(e->path, &size);
        if (!file_) return kXmFileError;
        if (size < 0) size = 0;
        entry_ = e;
        size_ = size;
        // A Ymodem header also carries the file's time and mode.
        XferFileInfo info;
        const bool known = env_.files.file_info(e->path, &info);
        mtime_ = known ? info.modified_seconds : 0;
        file_mode_ = known ? info.mode : 0;
        remaining_ = size;
        sent_ = 0;
        carry_len_ = carry_off_ = 0;
        env_.status.show_file_name(e->name.c_str());
        env_.status.show_file_size(mode_.batch == XmBatch::None ? (size + 127) / 128 * 128 : size);
        env_.status.show_bytes(0);
        return kXmOk;
    }

    int wait_start() {
        int tries = 0;
        bool can = false;
        // A request the terminal took just before counts as the first one:
        // the receiver would otherwise wait its whole retry interval.
        uint8_t seen = mode_.start_seen;
        mode_.start_seen = 0;
        while (tries < 10) {
            uint8_t b = seen;
            seen = 0;
            Wait r = b ? Wait::Done : link_.get_byte(kByteWait, &b);
            if (r == Wait::Cancelled) return kXmCancelled;
            if (r == Wait::TimedOut) {
                ++tries;
                continue;
            }
            if (b == CAN) {
                if (can) return kXmRemoteCan;
                can = true;
                continue;
            }
            can = false;
            if (b == NAK) {
                crc_ = false;
                one_k_ = false;
                env_.status.show_protocol(xfer_shown(XferProtocolId::Xmodem));
                return kXmOk;
            }
            if ((b == 'C' || b == 'G') && mode_.crc) {
                crc_ = true;
                one_k_ = mode_.one_k;
                if (b == 'G') mode_.batch = XmBatch::YmodemG;
                env_.status.show_protocol(xfer_shown(crc_protocol(mode_.batch, one_k_)));
                return kXmOk;
            }
            ++tries;
            if (link_.purge(wire_size(mode_.one_k, true)) != Wait::Done) return kXmCancelled;
        }
        return kXmFailed;
    }

    long read_data(uint8_t* out, long want) {
        long got = 0;
        while (got < want && carry_off_ < carry_len_) out[got++] = carry_[carry_off_++];
        while (got < want) {
            long r = file_->read(out + got, want - got);
            if (r <= 0) return got > 0 ? got : r;
            got += r;
        }
        return got;
    }

    // 0 built, 1 the file gave no bytes where some were left.
    int build_data(Block& b) {
        b.remaining_before = remaining_;
        b.sent_before = sent_;
        b.number_before = number_;
        b.built_crc = crc_;
        b.built_1k = one_k_;
        b.data_read = 0;
        if (remaining_ <= 0) {
            b.kind = Kind::Eot;
            b.bytes[0] = EOT;
            b.size = 1;
            b.status = nullptr;
            b.sent_after = sent_;
            return kXmOk;
        }
        const int len = one_k_ && remaining_ > 896 ? 1024 : 128;
        long got = read_data(b.bytes + 3, std::min<long>(len, remaining_));
        if (got <= 0) return kXmFailed;
        b.kind = Kind::Data;
        b.status = len == 1024 ? "Sending 1K data" : "Sending data";
        b.size = build_block(b.bytes, number_, b.bytes + 3, static_cast<int>(got), len, crc_);
        b.data_read = static_cast<int>(got);
        ++number_;
        sent_ += len;
        remaining_ -= got;
        b.sent_after = sent_;
        return kXmOk;
    }

    // The start request after a header may have changed the check or block
    // size; a block built ahead for the old mode is built again.
    int rebuild_if_needed(Block& b) {
        if (b.kind != Kind::Data || (b.built_crc == crc_ && b.built_1k == one_k_)) return kXmOk;
        std::memcpy(carry_, b.bytes + 3, static_cast<size_t>(b.data_read));
        carry_len_ = b.data_read;
        carry_off_ = 0;
        remaining_ = b.remaining_before;
        sent_ = b.sent_before;
        number_ = b.number_before;
        return build_data(b);
    }

    void make_header_block(Block& b, bool zero) {
        uint8_t data[128];
        make_header(data, zero ? std::string() : entry_->name, size_, mtime_, file_mode_);
        b.kind = zero ? Kind::ZeroHeader : Kind::Header;
        b.status = zero ? "Sending zero header" : "Sending file header";
        b.size = build_block(b.bytes, 0, data, 128, 128, crc_);
        b.sent_after = sent_;
    }

    // The first block of a file once the receiver has asked for it.
    int first_block() {
        number_ = 1;
        if (mode_.batch != XmBatch::None) {
            make_header_block(*cur_, false);
            return kXmOk;
        }
        return build_data(*cur_);
    }

    // Every file has been acknowledged: the zero header ends the batch. A
    // receiver that has already gone never asks for it or never answers it
    // (rb on a terminal flushes it as it exits, which can lose its answer),
    // so a short wait without a request or an answer, not the whole retry
    // series, ends the batch as complete, as does the line closing. Other bytes (a shell prompt) do
    // not lengthen the wait.
    int finish_batch() {
        bool asked = false, can_pending = false;
        uint64_t deadline = env_.line.now_ms() + kZeroHeaderWaitMs;
        for (int sends = 0; sends < 10;) {
            const uint64_t now = env_.line.now_ms();
            if (now >= deadline) return kXmOk;
            uint8_t b = 0;
            Wait r = link_.get_byte(0, &b, deadline - now);
            // A receiver that goes away (rb on a local program's line
            // ends, and the line with it) has every file already.
            if (r == Wait::Cancelled) return link_.closed() ? kXmOk : kXmCancelled;
            if (r == Wait::TimedOut) return kXmOk;
            if (b == CAN) {
                if (can_pending) return kXmRemoteCan;
                can_pending = true;
                continue;
            }
            can_pending = false;
            if (asked && b == ACK) return kXmOk;
            bool again = b == NAK || b == 'C' || b == 'G';
            if (!again) continue;  // what a departing receiver leaves on the line
            if (!asked) {
                // The request for the zero header chooses its check.
                crc_ = b != NAK;
                make_header_block(*cur_, true);
                link_.status(cur_->status);
            } else {
                link_.status("Repeated");
            }
            asked = true;
            link_.send(cur_->bytes, cur_->size);
            env_.status.show_bytes(cur_->sent_after);
            deadline = env_.line.now_ms() + link_.send_time_ms(cur_->size) + kZeroHeaderWaitMs;
            ++sends;
            if (mode_.batch == XmBatch::YmodemG) return kXmOk;  // streamed: no answer comes
        }
        return kXmFailed;  // refused again and again
    }

    int send_all(const xfer_file_entry* list) {
        int r = open_entry(list);
        if (r != kXmOk) return r;
        // The protocol the user chose shows from the start (plain Xmodem
        // for 128-byte blocks); the receiver's start character then settles
        // the check mode and block size.
        const bool plain = mode_.batch == XmBatch::None && !mode_.one_k;
        env_.status.show_protocol(
            xfer_shown(plain ? XferProtocolId::Xmodem : crc_protocol(mode_.batch, mode_.one_k)));
        link_.status("Holding for start");
        if ((r = wait_start()) != kXmOk) return r;
        if ((r = first_block()) != kXmOk) return r;

        int tries = 0;
        bool first = true, can_pending = false;
        for (;;) {
            if (tries != 0 && link_.purge(cur_->size) != Wait::Done) return kXmCancelled;
            if (first && cur_->status) link_.status(cur_->status);
            link_.send(cur_->bytes, cur_->size);
            // The answer cannot come before the block is out.
            uint64_t out_ms = link_.send_time_ms(cur_->size);
            env_.status.show_bytes(cur_->sent_after);
            if (first) {
                first = false;
                if (cur_->kind == Kind::Header || cur_->kind == Kind::Data)
                    if (build_data(*next_) != kXmOk) return kXmFailed;
            }
            for (;;) {  // the response
                uint8_t b = 0;
                bool streamed = false;
                if (mode_.batch == XmBatch::YmodemG &&
                    (cur_->kind == Kind::Header || cur_->kind == Kind::ZeroHeader)) {
                    streamed = true;
                } else if (mode_.batch == XmBatch::YmodemG && cur_->kind == Kind::Data) {
                    if (env_.status.cancel_requested() || link_.line_gone()) return kXmCancelled;
                    if (env_.line.rx_count() > 0)
                        b = static_cast<uint8_t>(env_.line.getc());
                    else
                        streamed = true;
                } else {
                    Wait r2 = link_.get_byte(can_pending ? kShortWait : kByteWait, &b, out_ms);
                    out_ms = 0;
                    if (r2 == Wait::Cancelled) return kXmCancelled;
                    if (r2 == Wait::TimedOut) {
                        link_.status("Timeout on data");
                        ++tries;
                        break;
                    }
                }
                if (!streamed) {
                    if (b == CAN) {
                        if (can_pending) return kXmRemoteCan;
                        can_pending = true;
                        continue;
                    }
                    if (can_pending) {
                        can_pending = false;
                        link_.status("Invalid character");
                        ++tries;
                        break;
                    }
                    if (b == NAK) {
                        if (cur_->kind != Kind::Eot) link_.status("Repeated");
                        ++tries;
                        break;
                    }
                    if (b != ACK) {
                        link_.status("Invalid character");
                        ++tries;
                        break;
                    }
                }
                // Acknowledged (or, streaming, taken as such).
                switch (cur_->kind) {
                    case Kind::ZeroHeader:
                        return kXmOk;
                    case Kind::Header:
                        if ((r = wait_start()) != kXmOk) return r;
                        if ((r = rebuild_if_needed(*next_)) != kXmOk) return r;
                        std::swap(cur_, next_);
                        break;
                    case Kind::Data:
                        std::swap(cur_, next_);
                        break;
                    case Kind::Eot:
                        if (mode_.batch == XmBatch::None) return kXmOk;
                        if (entry_->next) {
                            if ((r = open_entry(entry_->next)) != kXmOk) return r;
                            link_.status("Holding for start");
                            if ((r = wait_start()) != kXmOk) return r;
                            if ((r = first_block()) != kXmOk) return r;
                        } else {
                            return finish_batch();
                        }
                        break;
                }
                tries = 0;
                first = true;
                break;
            }
            if (tries >= 10) return kXmFailed;
        }
    }

    XmEnv& env_;
    XmMode& mode_;
    Link link_;
    std::unique_ptr<XferFile> file_;
    const xfer_file_entry* entry_ = nullptr;
    long size_ = 0, remaining_ = 0, sent_ = 0;
    long long mtime_ = 0;   // the file's time for its header, 0 unknown
    unsigned file_mode_ = 0;  // its mode bits for the header, 0 unknown
    uint8_t number_ = 1;
    bool crc_ = true, one_k_ = false;
    uint8_t carry_[1024];
    int carry_len_ = 0, carry_off_ = 0;
    Block bufs_[2];
    Block* cur_ = &bufs_[0];
    Block* next_ = &bufs_[1];
};

}  // namespace

XmResult xm_send_with(XmEnv& env, XmMode& mode, const xfer_file_entry* list) {
    auto s = std::make_unique<Sender>(env, mode);
    return static_cast<XmResult>(s->run(list));
}
