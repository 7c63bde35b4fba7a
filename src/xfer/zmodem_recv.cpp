// Receiving: ZRINIT with our capabilities, ZFILE's name, size, date and
// mode, ZDATA's subpackets written as they come, ZRPOS at the last good
// offset after any error, ZEOF, ZFIN and "OO".
#include <cstdlib>
#include <memory>
#include <string>

#include "settings/dirs.h"
#include "xfer/protocols.h"
#include "xfer/xmodem.h"
#include "xfer/zmodem_files.h"
#include "xfer/zmodem_link.h"

namespace {

using namespace zm;

constexpr uint64_t kHeaderWaitMs = 10000;
// The seventh wait in a row gives up, about 70 seconds of silence at 10 seconds each.
constexpr int kTimeouts = 6;        // silent waits in a row before giving up
constexpr int kErrors = 30;         // errors in a row (no data taken) before giving up
constexpr int kIdleHeaders = 200;   // headers that move nothing on, in a row
constexpr uint64_t kNoiseLimit = 1 << 20;  // bytes that hold no header, in a row

// Runs one receive from the first ZRINIT to the last word. The loop waits for an event;
// take_header answers headers and, where data follows, notes in expect_ what kind; take_data then
// acts on the subpacket by that note. offset_ is the one truth about the open file: it moves only
// after a good write, and each ZRPOS and ZACK for file data is made from it, so any error is
// mended by asking again from there.
class Receiver {
public:
    Receiver(ZmEnv& env, const std::string& dir, const ZmReceiveOptions& opts)
        : env_(env), link_(env), dir_(dir), crc32_(opts.offer_crc32) {
        // Queued before anything is read, so the bytes the terminal already took are decoded ahead
        // of the line's.
        if (!opts.already.empty()) link_.push_front(opts.already);
    }

    ZmResult run() {
        env_.status.show_protocol(xfer_shown(XferProtocolId::Zmodem));
        env_.status.show_status("Waiting for the sender");
        send_rinit();
        ZmResult r = loop();
        if (r != ZmResult::Ok) {
            // Comes first, while the file is still open, and before the end is shown, as it fills
            // in what was kept.
            keep_or_remove();
            // A sender that cancelled needs no cancel back, and a closed line could not carry one.
            if (r != ZmResult::RemoteCancelled && !link_.line_closed()) link_.send_cancel();
            // A closed line takes precedence over any reason set before, and turns the user's
            // cancel into a failure.
            if (link_.line_closed()) {
                end_.reason = XferReason::Closed;
                end_.failed = true;
                if (r == ZmResult::Cancelled) r = ZmResult::Failed;
            }
            if (r == ZmResult::Failed || r == ZmResult::RemoteCancelled || r == ZmResult::FileError)
                end_.failed = true;
        }
        env_.status.show_status(r == ZmResult::Ok ? "Transfer complete" : "End of transmission");
        env_.status.show_moved(crossed_);  // a resumed file's earlier part did not cross
        if (end_.reason != XferReason::None || !end_.kept_name.empty() || !end_.notes.empty())
            env_.status.show_end(end_);
        return r;
    }

private:
    // What the next subpacket is for; None means that a subpacket, should one come, is ignored.
    enum class Expect : int8_t { None, FileInfo, Attention, FileData, Command };

    // Three counters bound the wait. timeouts restarts with anything that arrives; errors only
    // when file data is written, so good headers around bad data do not hide a hopeless line; idle
    // also when a file ends.
    ZmResult loop() {
        int timeouts = 0, errors = 0, idle = 0;
        for (;;) {
            const Got g = link_.next(kHeaderWaitMs);
            if (link_.skipped() > kNoiseLimit) return fail_message("Too much noise on the line");
            switch (g) {
            case Got::UserCancel: return ZmResult::Cancelled;
            case Got::Closed: return ZmResult::Failed;
            case Got::Cancel: return remote_cancel();
            case Got::TimedOut:
                if (++timeouts > kTimeouts) {
                    end_.reason = XferReason::NoAnswer;
                    return ZmResult::Failed;
                }
                env_.status.show_status("Timed out");
                resend();
                continue;
            case Got::BadHeader:
            case Got::BadData:
                timeouts = 0;
                if (++errors > kErrors) return fail_message("Too many errors");
                env_.status.show_status(g == Got::BadHeader ? "Bad header" : "Bad CRC");
                // The decoder hunts again after either event, so no subpacket is awaited. With a
                // file open the sender is asked to go on from offset_, without one to repeat its
                // last header.
                expect_ = Expect::None;
                if (file_) send_rpos();
                else link_.send_hex(Header::at(ZNAK, 0));
                continue;
            case Got::Data: {
                timeouts = 0;
                bool progress = false;
                const ZmResult r = take_data(&progress);
                if (r != ZmResult::Ok) return r;
                if (progress) errors = idle = 0;
                continue;
            }
            case Got::Header: break;
            }
            timeouts = 0;
            if (++idle > kIdleHeaders) return fail_message("Too many headers");
            bool done = false;
            // Remembered so that a ZEOF that completes a file can be told from a header that
            // changes nothing.
            const int files = files_;
            const ZmResult r = take_header(&done, &errors);
            if (r != ZmResult::Ok || done) return r;
            if (files_ != files) idle = 0;  // a file ended: a batch of empty files moves on
        }
    }

    // Answers one header. done is set only by ZFIN; errors is the loop's own counter, passed in so
    // that a ZDATA at the wrong place counts there too.
    ZmResult take_header(bool* done, int* errors) {
        const Header& h = link_.dec.header();
        // A new header ends whatever subpacket was awaited; the cases that carry data set it anew.
        expect_ = Expect::None;
        switch (h.type) {
        case ZRQINIT:
            // With a file open a late ZRQINIT is ignored, as a ZRINIT in mid-file would read like
            // a call for the next one.
            if (!file_) send_rinit();
            break;
        case ZSINIT:
            zsinit_flags_ = h.f0();
            expect(Expect::Attention, 32);
            break;
        case ZFILE:
            // Kept because open_file runs only when the subpacket has come and needs the resume
            // flag from this header.
            zfile_ = h;
            expect(Expect::FileInfo, 1024);
            break;
        case ZDATA:
            if (!file_) {
                link_.send_hex(Header::at(ZNAK, 0));
            } else if (h.pos() != static_cast<uint32_t>(offset_)) {
                // Data from the wrong place is not written. If offset_ is 4096 and the header says
                // 5120, something in between was lost, and ZRPOS asks for 4096 again.
                if (++*errors > kErrors) return fail_message("Too many errors");
                env_.status.show_status("Out of sequence");
                send_rpos();
            } else {
                expect(Expect::FileData, kMaxSubpacket);
                env_.status.show_status("Receiving");
            }
            break;
        case ZEOF:
            if (!file_) {
                send_rinit();  // a repeated ZEOF: our ZRINIT was lost
            } else if (h.pos() == static_cast<uint32_t>(offset_)) {
                // The place matches, so all the data is here. The file is closed before ZRINIT
                // invites the next one, so a failed close is never acknowledged.
                const ZmResult r = end_file();
                if (r != ZmResult::Ok) return r;
                send_rinit();
            }
            // A ZEOF elsewhere is one the sender sent before our ZRPOS
            // reached it: ignored (a lost ZRPOS is sent again on time-out).
            break;
        case ZFIN:
            link_.send_hex(Header::at(ZFIN, 0));
            await_over_and_out();
            *done = true;
            break;
        case ZFREECNT: {
            const uint64_t free = env_.files.free_bytes(dir_);
            // A header holds 32 bits, so 4 GB and more is told as the largest number that fits.
            link_.send_hex(Header::at(ZACK, free > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(free)));
            break;
        }
        case ZCOMMAND: expect(Expect::Command, 1024); break;
        case ZCAN:
        case ZABORT: return remote_cancel();
        case ZFERR: return fail_message("The sender could not read its file");
        default: break;  // ZRINIT of a peer that thinks it receives, ZACK, ZSKIP, unknown types
        }
        return ZmResult::Ok;
    }

    // Sets our note and the decoder's state together; one without the other would misread the next
    // bytes. It works because Link returns at once after a header, before the subpacket is
    // decoded.
    void expect(Expect what, int max_len) {
        expect_ = what;
        link_.dec.expect_data(max_len);
    }

    // Acts on one good subpacket. The single ones clear expect_ first, while file data keeps it
    // until an end byte closes the frame. progress is set only when bytes were written.
    ZmResult take_data(bool* progress) {
        const Decoder& d = link_.dec;
        switch (expect_) {
        case Expect::None: return ZmResult::Ok;
        case Expect::Attention:
            expect_ = Expect::None;
            // The sender asks us to escape every control character.
            if (zsinit_flags_ & TESCCTL) link_.esc = Escaper(true);
            link_.send_hex(Header::at(ZACK, 1));
            return ZmResult::Ok;
        case Expect::Command:
            expect_ = Expect::None;
            link_.send_hex(Header::at(ZCOMPL, 1));  // commands from the line never run
            return ZmResult::Ok;
        case Expect::FileInfo:
            expect_ = Expect::None;
            return open_file(d.data(), d.size());
        case Expect::FileData: break;
        }
        const End e = d.end();
        // An empty subpacket writes nothing and is no progress, but its end byte below still
        // counts.
        if (d.size() > 0) {
            // A short write is taken as a full disk. offset_ has not moved yet, so it still tells
            // the last subpacket written whole.
            if (file_->write(d.data(), d.size()) != d.size()) {
                end_.reason = XferReason::DiskFull;
                return ZmResult::FileError;
            }
            // offset_ is the place in the file, crossed_ what came over the line: a file resumed
            // at 500 that gets 300 bytes more has 800 and 300.
            offset_ += d.size();
            crossed_ += d.size();
            env_.status.show_bytes(static_cast<long>(offset_));
            *progress = true;
        }
        // Sent after the write, so the sender is told only of bytes already taken: 1024 more at
        // offset 1024 answers 2048.
        if (e == ZCRCW || e == ZCRCQ) link_.send_hex(Header::at(ZACK, static_cast<uint32_t>(offset_)));
        // The same two ends send the decoder back to hunting, so the two stay in step.
        if (e == ZCRCW || e == ZCRCE) expect_ = Expect::None;
        return ZmResult::Ok;
    }

    // ZFILE's subpacket: the name, then "size mtime mode ..." after its NUL.
    ZmResult open_file(const uint8_t* data, int len) {
        const FileOffer offer = parse_file_offer(data, len);
        if (file_) {
            // Our ZRPOS was lost and the sender offers the same file again.
            if (offer.name == name_) {
                send_rpos();
                return ZmResult::Ok;
            }
            const ZmResult r = end_file();
            if (r != ZmResult::Ok) return r;
        }
        // No usable name is left. ZSKIP passes over this one file and the batch goes on.
        if (offer.stored.empty()) {
            env_.status.show_status("Bad file name: skipped");
            link_.send_hex(Header::at(ZSKIP, 0));
            return ZmResult::Ok;
        }
        const bool resume_offered = zfile_.f0() == ZCRESUM;
        Placement place = place_file(env_.files, dir_, offer, resume_offered);
        if (place.skip) {
            end_.notes.push_back(place.note);
            env_.status.show_status("Already here: skipped");
            link_.send_hex(Header::at(ZSKIP, 0));
            return ZmResult::Ok;
        }
        // An existing file is opened for append only when something is there to resume; at offset
        // 0, even for an empty file, it is created anew.
        file_ = place.offset > 0 ? env_.files.open_append(place.path) : env_.files.create(place.path);
        if (!file_) {
            end_.reason = XferReason::CannotWrite;
            end_.dir = dir_;
            return ZmResult::FileError;
        }
        if (!place.note.empty()) end_.notes.push_back(place.note);
        // The name as sent, not the stored one: a repeated offer is recognised by it even when the
        // file was saved under a number.
        name_ = offer.name;
        shown_name_ = place.stored;
        path_ = place.path;
        offset_ = place.offset;
        resumable_ = resume_offered;
        mtime_ = offer.mtime;
        announced_ = offer.size;
        env_.status.show_file_name(shown_name_.c_str());
        // An unknown size, -1, is shown as 0.
        env_.status.show_file_size(offer.size >= 0 ? static_cast<long>(offer.size) : 0);
        env_.status.show_bytes(static_cast<long>(offset_));
        env_.status.show_status(offset_ > 0 ? "Resuming" : "Receiving");
        // Accepts the file and names the start: 0 for a new one, the present length for a resumed
        // one.
        send_rpos();
        return ZmResult::Ok;
    }

    // Needs an open file. It is let go before the result is looked at, so after a failure
    // keep_or_remove finds none and does not handle it twice.
    ZmResult end_file() {
        const int closed = file_->close();
        file_.reset();
        // Closing can be where buffered data fails to reach the disk, so a failure here means that
        // the file is not whole.
        if (closed != 0) {
            env_.files.remove(path_);
            end_.reason = XferReason::DiskFull;
            return ZmResult::FileError;
        }
        // Done after the close, since a later write would change the date again; 0 means that no
        // date was sent.
        if (mtime_ > 0) env_.files.set_modified(path_, xm::local_time_of(mtime_));
        moved_ += offset_;
        ++files_;
        return ZmResult::Ok;
    }

    // A receive that ends short deletes its partial file, unless the
    // sender offered crash recovery: then it stays for the next try.
    void keep_or_remove() {
        if (!file_) return;
        file_->close();
        file_.reset();
        // With offset_ at 0 there is nothing to resume, so the empty file is removed even when
        // recovery was offered.
        if (resumable_ && offset_ > 0) {
            end_.kept_name = shown_name_;
            end_.kept_bytes = offset_;
            end_.notes.push_back("Kept for crash recovery: send it again to resume");
        } else {
            env_.files.remove(path_);
        }
    }

    void send_rinit() {
        last_sent_ = Sent::Rinit;
        // crc32_ decides only whether we offer CRC-32; what arrives is checked by the kind of
        // header it came with.
        uint8_t caps = CANFDX | CANOVIO | (crc32_ ? CANFC32 : 0);
        if (link_.esc.all_controls()) caps |= ESCCTL;
        link_.send_hex(Header::flags(ZRINIT, caps));
    }
    void send_rpos() {
        last_sent_ = Sent::Rpos;
        link_.send_hex(Header::at(ZRPOS, static_cast<uint32_t>(offset_)));
    }
    // Repeats the last invitation after a silence, as either side's bytes may have been lost.
    // ZRPOS makes sense only while its file is open; otherwise ZRINIT asks for the next.
    void resend() {
        if (last_sent_ == Sent::Rpos && file_) send_rpos();
        else send_rinit();
    }

    // After our ZFIN the sender says "OO"; what follows it is the host's
    // and goes back to the terminal.
    void await_over_and_out() {
        // Looks before it takes, so the first byte that is not part of the line end stays in
        // place. Silence for 500 ms gives -1 and ends the loop too.
        for (int c = link_.peek_raw(500); c == '\r' || c == '\n' || c == 0x8a || c == XON;
             c = link_.peek_raw(500))
            link_.skip_raw();  // the rest of the sender's ZFIN
        // Two at the most: of "OOOK" the last "OK" belongs to the host and is handed back.
        for (int os = 0; os < 2 && link_.peek_raw(500) == 'O'; ++os) link_.skip_raw();
        link_.hand_back_rest();
    }

    ZmResult remote_cancel() {
        end_.reason = XferReason::Message;
        end_.text = "The sender cancelled";
        return ZmResult::RemoteCancelled;
    }
    ZmResult fail_message(const char* text) {
        end_.reason = XferReason::Message;
        end_.text = text;
        return ZmResult::Failed;
    }

    enum class Sent : int8_t { Rinit, Rpos };

    ZmEnv& env_;
    Link link_;
    std::string dir_;
    bool crc32_;
    Expect expect_ = Expect::None;
    Sent last_sent_ = Sent::Rinit;
    uint8_t zsinit_flags_ = 0;
    Header zfile_;
    std::unique_ptr<XferFile> file_;
    std::string name_, shown_name_, path_;
    long long offset_ = 0, announced_ = -1, moved_ = 0, crossed_ = 0;
    long long mtime_ = 0;
    bool resumable_ = false;
    int files_ = 0;      // files ended
    XferEnd end_;
};

}  // namespace

ZmResult zm_receive_with(ZmEnv& env, const std::string& dir, const ZmReceiveOptions& opts) {
    Receiver r(env, dir, opts);
    return r.run();
}
