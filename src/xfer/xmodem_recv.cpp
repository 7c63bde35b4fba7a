// Receiving: the start handshake with its fall-back to checksum mode, block
// checks, header blocks, the Ymodem length cut and the disk hold.
#include <memory>
#include <string>

#include "settings/dirs.h"
#include "xfer/xmodem.h"
#include "xfer/xmodem_link.h"

namespace {

using namespace xm;

enum class Reply { None, Nak, Ack };

class Receiver {
public:
    Receiver(XmEnv& env, XmMode& mode, const char* file_name, const char* dir)
        : env_(env), mode_(mode), link_(env), file_name_(file_name ? file_name : ""),
          dir_(dir ? dir : "") {}

    int run() {
        link_.status("Holding for start");
        if (mode_.batch == XmBatch::None) env_.status.show_file_name(file_name_.c_str());
        hold_ = mode_.batch == XmBatch::YmodemG && env_.rts_cts;
        crc_ = mode_.crc;
        one_k_ = mode_.one_k;
        int result;
        for (;;) {
            bool batch_done = false;
            result = receive_file(&batch_done);
            result = finish_file(result);
            if (result != kXmOk || mode_.batch == XmBatch::None || batch_done) break;
        }
        if (link_.closed() && result == kXmCancelled) {
            result = kXmFailed;
            end_.reason = XferReason::Closed;
            end_.failed = true;
        }
        if (result != kXmOk && !link_.closed()) link_.send_cancel();
        link_.status("End of transmission");
        if (result == kXmFailed && silent_ && end_.reason == XferReason::None) end_.reason = XferReason::NoAnswer;
        // A file that ended before its announced length stays, but the
        // transfer does not count as complete.
        if (result == kXmOk && !end_.kept_name.empty()) result = kXmShort;
        if (end_.reason != XferReason::None) env_.status.show_end(end_);
        return result;
    }

private:
    void setup_handshake() {
        if (crc_) {
            tries_ = 6;
            reply_ = Reply::None;
            start_ = mode_.batch == XmBatch::YmodemG ? 'G' : 'C';
            env_.status.show_protocol(xfer_shown(crc_protocol(mode_.batch, one_k_)));
        } else {
            tries_ = 10;
            reply_ = Reply::Nak;
            env_.status.show_protocol(xfer_shown(XferProtocolId::Xmodem));
        }
    }

    // A lone EOT is followed by silence until we answer; the rest of a block
    // whose first byte was lost (block number 4, say) follows at once.
    uint64_t eot_quiet_ms() {
        int code = env_.line.baud_code();
        if (code <= 0) code = 1;
        return 30 + static_cast<uint64_t>(300 / code);
    }

    // How a pass of the block loop ended: with the file's result (done),
    // or with the next answer to send, counted as a try or not, after a
    // time-out, an error or a block taken.
    struct Pass {
        bool done = false;
        int result = kXmOk;
        bool count_try = true;
        const char* error = nullptr;
        bool whole_block = false;  // the error was found in a block read to its end
    };
    static Pass ended(int result) {
        Pass p;
        p.done = true;
        p.result = result;
        return p;
    }

    // One file: the start handshake, then blocks until the file ends, the
    // transfer fails or someone cancels.
    int receive_file(bool* batch_done) {
        start_file();
        bool count_try = true;
        for (;;) {
            if (count_try && !next_try()) return kXmFailed;
            send_answer();
            Pass pass = read_blocks(batch_done);
            if (pass.error) recover(pass);
            if (pass.done) return pass.result;
            count_try = pass.count_try;
        }
    }

    void start_file() {
        expected_ = mode_.batch != XmBatch::None ? 0 : 1;
        count_ = expected_;
        received_ = 0;
        declared_ = 0;
        has_length_ = false;
        mtime_ = 0;
        file_.reset();
        created_ = false;
        path_ = mode_.batch != XmBatch::None ? std::string() : file_name_;
        can_pending_ = false;
        setup_handshake();
    }

    // The handshake's step before each answer: counts the try, or falls
    // back to checksum mode, or (false) gives up.
    bool next_try() {
        if (tries_ > 0) {
            --tries_;
            if (reply_ != Reply::None) reply_ = Reply::Nak;
        } else if (reply_ != Reply::None || mode_.batch == XmBatch::YmodemG) {
            return false;
        } else {
            crc_ = false;
            one_k_ = false;
            tries_ = 10;
            reply_ = Reply::Nak;
            env_.status.show_protocol(xfer_shown(XferProtocolId::Xmodem));
        }
        return true;
    }

    // The start request, or the answer to the last block.
    void send_answer() {
        link_.send_byte(reply_ == Reply::Ack   ? ACK
                        : reply_ == Reply::Nak ? NAK
                                               : static_cast<uint8_t>(start_));
    }

    // Reads blocks; Ymodem-G streams without answering.
    Pass read_blocks(bool* batch_done) {
        Pass pass;
        for (;;) {
            env_.status.show_bytes(received_);
            uint8_t b = 0;
            Wait r = link_.get_byte(kByteWait, &b);
            if (r == Wait::Cancelled) return ended(kXmCancelled);
            silent_ = r == Wait::TimedOut;
            if (r == Wait::TimedOut) {
                link_.status("Timeout on data");
                return pass;
            }
            if (b == CAN) {
                if (can_pending_) return ended(kXmRemoteCan);
                can_pending_ = true;
                pass.error = "Invalid character";
                return pass;
            }
            can_pending_ = false;
            if (b == EOT) {
                if (!link_.quiet_for(eot_quiet_ms())) {
                    pass.error = "Invalid character";
                    return pass;
                }
                reply_ = Reply::Ack;
                tries_ = 10;
                link_.send_byte(ACK);
                return ended(end_of_file());
            }
            if (b != SOH && !(b == STX && one_k_)) {
                pass.error = "Invalid character";
                return pass;
            }
            const int len = b == STX ? 1024 : 128;
            link_.status(len == 1024 ? "Receiving 1K data" : "Receiving data");
            r = link_.get_block(block_, len + (crc_ ? 4 : 3));
            if (r == Wait::Cancelled) return ended(kXmCancelled);
            if (r == Wait::TimedOut) {
                link_.status("Timeout on data");
                return pass;
            }
            pass.whole_block = true;
            BlockCheck check = check_block(block_, len, crc_);
            if (check == BlockCheck::BadNumber) {
                pass.error = "Block number error";
                return pass;
            }
            if (check == BlockCheck::BadCheck) {
                pass.error = "Transmission error";
                return pass;
            }
            if (!take_block(len, batch_done, pass)) return pass;
        }
    }

    // A good block: a header opens the next file (an empty one ends the
    // batch), data goes to the file, a repeat is answered again. True when
    // the next block is read at once (Ymodem-G data).
    bool take_block(int len, bool* batch_done, Pass& pass) {
        const uint8_t number = block_[0];
        bool header = false;
        if (number == expected_) {
            header = count_ == 0;
            if (header) {
                Header h = parse_header(block_ + 2, len);
                if (h.no_room) {
                    end_.reason = XferReason::Message;
                    end_.text = "Bad file header: the name leaves no room for its size";
                    end_.failed = true;
                    pass = ended(kXmFailed);
                    return false;
                }
                if (h.name.empty()) {
                    if (mode_.batch != XmBatch::YmodemG) link_.send_byte(ACK);
                    *batch_done = true;
                    pass = ended(kXmOk);
                    return false;
                }
                if (!open_from_header(h)) {
                    pass = ended(kXmFileError);
                    return false;
                }
            } else {
                int w = take_data(len);
                if (w != kXmOk) {
                    pass = ended(w);
                    return false;
                }
            }
            ++expected_;
            ++count_;
        } else if (number == static_cast<uint8_t>(expected_ - 1)) {
            link_.status("Re-verified");
            // A repeated header: our answer to it was lost, so the
            // start request after it is sent again.
            header = mode_.batch != XmBatch::None && count_ == 1;
        } else {
            pass.error = "Out of sequence";
            return false;
        }
        tries_ = 10;
        reply_ = Reply::Ack;
        if (header) {
            if (mode_.batch != XmBatch::YmodemG) link_.send_byte(ACK);
            setup_handshake();
            return false;  // count a try and send the start request
        }
        if (mode_.batch == XmBatch::YmodemG) return true;
        pass.count_try = false;  // send the ACK
        return false;
    }

    // The name, size and time a header announces; false when the name
    // cannot be stored.
    bool open_from_header(const Header& h) {
        std::string name = stored_name(h.name);
        if (name.empty()) return false;
        name_ = name;
        env_.status.show_file_name(name.c_str());
        env_.status.show_file_size(h.length);
        path_ = path_join(dir_, name);
        declared_ = h.length;
        has_length_ = h.has_length;
        mtime_ = h.mtime;
        return true;
    }

    // After an error the line is purged before the NAK; Ymodem-G, which
    // cannot resend, ends.
    void recover(Pass& pass) {
        link_.status(pass.error);
        if (mode_.batch == XmBatch::YmodemG) {
            pass = ended(kXmRemoteCan);
            return;
        }
        // After a block read to its end the sender waits for our answer
        // and only the margin is needed; after a stray first byte, silence
        // for the largest block it may be sending.
        const int coming = pass.whole_block ? 0 : wire_size(one_k_, crc_);
        if (!can_pending_ && link_.purge(coming) != Wait::Done) pass = ended(kXmCancelled);
    }

    int take_data(int len) {
        if (count_ == 1) {
            file_ = env_.files.create(path_);
            if (!file_) return cannot_create();
            created_ = true;
        }
        long n = len;
        received_ += n;
        if (has_length_ && received_ > declared_) {
            n -= received_ - declared_;
            if (n < 0) n = 0;
            received_ = declared_;
        }
        if (n == 0) return kXmOk;
        if (hold_) link_.hold_rts(true);
        long w = file_->write(block_ + 2, n);
        if (hold_) link_.hold_rts(false);
        if (w == n) return kXmOk;
        end_.reason = XferReason::DiskFull;
        return kXmFileError;
    }

    int cannot_create() {
        end_.reason = XferReason::CannotWrite;
        if (mode_.batch != XmBatch::None) {
            end_.dir = dir_;
        } else {
            size_t slash = path_.rfind('/');
            end_.dir = slash == std::string::npos ? "" : path_.substr(0, slash == 0 ? 1 : slash);
        }
        return kXmFileError;
    }

    // An empty file announced with length 0 has no data block; it is
    // created here so the batch arrives complete.
    int end_of_file() {
        if (mode_.batch != XmBatch::None && count_ == 1 && has_length_ && !created_) {
            file_ = env_.files.create(path_);
            if (!file_) return cannot_create();
            created_ = true;
        }
        if (mode_.batch != XmBatch::None && has_length_ && received_ < declared_) {
            end_.reason = XferReason::Short;
            end_.kept_name = name_;
            end_.kept_bytes = received_;
            end_.announced = declared_;
        }
        return kXmOk;
    }

    // Closes the file; a failed transfer (or a close that lost data) deletes it.
    int finish_file(int result) {
        if (!created_) return result;
        int closed = file_ ? file_->close() : 0;
        file_.reset();
        created_ = false;
        if (result == kXmOk && closed != 0) {
            end_.reason = XferReason::DiskFull;
            result = kXmFileError;
        }
        if (result != kXmOk) env_.files.remove(path_);
        if (result == kXmOk && mtime_ > 0) env_.files.set_modified(path_, local_time_of(mtime_));
        return result;
    }

    XmEnv& env_;
    XmMode& mode_;
    Link link_;
    std::string file_name_, dir_;
    bool hold_ = false, crc_ = true, one_k_ = false;
    int tries_ = 0;
    Reply reply_ = Reply::None;
    int start_ = 'C';
    bool can_pending_ = false;
    bool silent_ = false;  // the last wait for a byte timed out
    std::string name_;     // the stored name of the current batch file
    XferEnd end_;
    uint8_t expected_ = 1;
    int count_ = 1;
    long received_ = 0, declared_ = 0;
    bool has_length_ = false;
    long long mtime_ = 0;  // from the header; 0 none
    std::unique_ptr<XferFile> file_;
    bool created_ = false;
    std::string path_;
    uint8_t block_[kMaxBlock];
};

}  // namespace

XmResult xm_receive_with(XmEnv& env, XmMode& mode, const char* file_name, const char* dir) {
    Receiver r(env, mode, file_name, dir);
    return static_cast<XmResult>(r.run());
}
