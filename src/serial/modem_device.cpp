/*
 * Emulates a dial-up modem over TCP: bytes the program writes are either commands or data for the
 * connection, depending on online_. Command answers, RING and received data all collect in
 * to_dte_, from which read() and read_now() deliver. The reading side waits in poll() with the
 * mutex released, and does the accepting, ringing, dial completion and receiving once it has the
 * mutex again. Other calls change state under the same mutex and write to a pipe so that the poll
 * ends and the new state is seen. Descriptors dropped during a poll are closed only after it.
 */
#include "serial/modem_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/modem_commands.h"
#include "serial/modem_dial.h"
#include "serial/modem_numbers.h"
#include "serial/net_device.h"
#include "serial/out_queue.h"
#include "serial/telnet_codec.h"

namespace serial {
namespace {

// Bytes taken from the program per write while on line, and read from the
// connection at a time.
constexpr int kChunk = 16384;
// RING to RING: two seconds of ringing, four of silence.
constexpr uint64_t kRingCadenceMs = 6000;

// A call moves through three holders: job_ while dialling out, caller_fd_ while ringing in, and
// conn_fd_ once connected. Helpers ending in _locked, and the other private helpers that touch
// this state, expect mu_ to be held by their caller.
class ModemDevice : public Device {
public:
    ModemDevice(std::string listen_at, std::string error, std::function<std::string()> number_dir)
        : listen_at_(std::move(listen_at)), config_error_(std::move(error)),
          number_dir_(std::move(number_dir)) {
        // Both ends are non-blocking: drain_pipe() reads until nothing is left, and poke() must
        // not stall on a full pipe while holding mu_. If the pipe cannot be made, both ends stay
        // -1, which poke() and drain_pipe() check for and poll() ignores.
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    }

    ~ModemDevice() override {
        std::lock_guard lock(mu_);
        cancel_dial_locked();
        drop_connection_locked();
        refuse_caller_locked();
        retire(listen_fd_);
        // Closes descriptors left over from a deferred retire() as well, whatever reading_ says.
        close_retired();
        if (pipe_[0] >= 0) ::close(pipe_[0]);
        if (pipe_[1] >= 0) ::close(pipe_[1]);
    }

    int open(const LineParams& p) override {
        std::lock_guard lock(mu_);
        error_.clear();
        if (!config_error_.empty()) {
            error_ = config_error_;
            return 2;
        }
        // The listening socket stays open across close(), so a second open() finds it in place and
        // does not bind the address again.
        if (!listen_at_.empty() && listen_fd_ < 0) {
            listen_fd_ = modem_listen(listen_at_, &error_);
            if (listen_fd_ < 0) {
                error_ = "modem: listen=" + error_;
                return 2;
            }
        }
        speed_ = p.baud;
        dtr_ = true;  // opening a port raises DTR
        stop_ = false;
        // Pokes left from before this open would otherwise end the first read() early with nothing
        // to deliver.
        drain_pipe();
        return 0;
    }
    std::string open_error() const override { return error_; }
    LineKind kind() const override { return LineKind::modem; }
    // The modem stays as it is (on line or not) while the port is closed.
    void close() override {}
    int reconfigure(const LineParams& p) override {
        std::lock_guard lock(mu_);
        speed_ = p.baud;
        return 0;
    }

    void stop_read() override {
        // The flag is set before the poke, so a reader woken by the pipe is sure to find it set.
        stop_ = true;
        poke();
    }
    void kick() override { poke(); }

    int read(uint8_t* buf, int max) override {
        std::unique_lock lock(mu_);
        // From here until it is cleared, retire() puts descriptors aside instead of closing them,
        // because read_locked() releases mu_ while it polls.
        reading_ = true;
        int n = read_locked(lock, buf, max);
        reading_ = false;
        close_retired();
        return n;
    }

    bool parks() const override { return true; }

    // The connection is not watched; calls, a dial and the modem's own
    // timers (the escape guard, the ring cadence) are, and end the park so
    // that read() runs them.
    bool park(int timer_fd) override {
        std::unique_lock lock(mu_);
        reading_ = true;
        const bool read_now = park_locked(lock, timer_fd);
        reading_ = false;
        close_retired();
        return read_now;
    }

    int read_now(uint8_t* buf, int max) override {
        std::lock_guard lock(mu_);
        if (stop_ || max <= 0) return 0;
        run_timers(platform::millis());
        // The connection is read only when everything held has been delivered, so at most one
        // chunk is decoded per call. The socket is read without waiting, and an end found here
        // queues NO CARRIER for this same call to deliver.
        if (to_dte_off_ == to_dte_.size() && conn_fd_ >= 0 && !out_.answers_full() && !read_connection())
            lost_carrier();
        return to_dte_off_ < to_dte_.size() ? deliver(buf, max) : 0;
    }

    // What the connection holds and what the modem has for the program.
    long rx_unread() override {
        std::lock_guard lock(mu_);
        int n = 0;
        if (conn_fd_ >= 0 && ioctl(conn_fd_, FIONREAD, &n) != 0) return -1;
        // With 10 bytes in the socket and 5 not yet delivered this gives 15. The socket's share is
        // counted before telnet decoding.
        return n + static_cast<long>(to_dte_.size() - to_dte_off_);
    }

    int write(const uint8_t* p, int n) override {
        std::lock_guard lock(mu_);
        uint64_t now = platform::millis();
        if (online_ && conn_fd_ >= 0) {
            // Nothing new is taken until earlier output has left, so the program's data cannot
            // pile up in out_ beyond about one chunk. On a refusal flush_locked() has already set
            // want_write_.
            if (!flush_locked()) return 0;
            int take = n < kChunk ? n : kChunk;
            // The detector sees the program's own bytes, before telnet encoding. The escape
            // characters are still sent to the far end, since only the silence after them shows
            // that they were a sequence.
            for (int i = 0; i < take; ++i) escape_.feed(p[i], now, regs_);
            if (codec_) codec_->encode(p, static_cast<size_t>(take), &out_);
            else out_.data({reinterpret_cast<const char*>(p), static_cast<size_t>(take)});
            flush_locked();
            // The reader worked out its poll timeout before these bytes came, so it has to wake
            // and wait for the new escape deadline instead.
            if (escape_.deadline(regs_) != 0) poke();
            return take;
        }
        for (int i = 0; i < n; ++i) command_byte(p[i], now);
        // Answers now in to_dte_ and a dial or call state just changed are not seen by a poll
        // already under way.
        poke();
        return n;
    }

    void want_writable() override {
        std::lock_guard lock(mu_);
        // With nothing queued there is no POLLOUT to wait for, so the waiter is woken at once.
        // Otherwise handle_events() wakes it when the queue has gone out.
        if (conn_fd_ < 0 || out_.empty()) {
            platform::wake();
            return;
        }
        want_write_ = true;
        poke();
    }
    int tx_pending() override {
        std::lock_guard lock(mu_);
        return out_.size() < INT_MAX ? static_cast<int>(out_.size()) : INT_MAX;
    }

    void set_dtr(bool on) override {
        std::lock_guard lock(mu_);
        // Only a change acts, so lowering DTR twice hangs up or resets once.
        if (on == dtr_) return;
        dtr_ = on;
        if (on) return;
        // Mode 1 returns to command mode and keeps the connection, mode 2 ends the dial or
        // connection, and mode 3 also restores the factory registers. Other modes leave the call
        // alone. A half-typed command is discarded in every mode.
        switch (regs_.dtr_mode) {
            case 1:
                if (online_) {
                    online_ = false;
                    result(ModemResult::Ok);
                }
                break;
            case 2:
            case 3:
                cancel_dial_locked();
                drop_connection_locked();
                if (regs_.dtr_mode == 3) regs_.factory();
                break;
            default:
                break;
        }
        editor_.clear();
        poke();
    }
    void set_rts(bool) override {}
    void set_break(bool on) override {
        if (!on) return;
        std::lock_guard lock(mu_);
        // A break travels as a telnet command, so a raw connection, which has no codec, ignores
        // it.
        if (!online_ || conn_fd_ < 0 || !codec_) return;
        codec_->send_break(&out_);
        flush_locked();
    }
    bool dcd() override {
        std::lock_guard lock(mu_);
        return regs_.dcd_mode == 0 || conn_fd_ >= 0;
    }
    bool cts() override { return true; }

private:
    // --- command mode ---------------------------------------------------

    void command_byte(uint8_t b, uint64_t now) {
        if (job_) {
            // Any key but a line feed ends a dial, as on a modem.
            if (b == '\n' || b == 0) return;
            cancel_dial_locked();
            result(ModemResult::NoCarrier);
            return;
        }
        // Echo goes into the same buffer as the results, so the program reads its typing and the
        // modem's answer in order.
        switch (editor_.feed(b, regs_, &to_dte_)) {
            case ModemLineEditor::Step::Line:
            case ModemLineEditor::Step::Repeat: run_line(editor_.line(), now); break;
            case ModemLineEditor::Step::TooLong: result(ModemResult::Error); break;
            case ModemLineEditor::Step::None: break;
        }
    }

    void run_line(const std::string& line, uint64_t now) {
        ModemLineOutcome o = modem_execute(regs_, line);
        to_dte_ += o.text;
        // Hanging up comes before the action, so a line that asks for both a hang-up and a dial
        // finds conn_fd_ free; dial() would otherwise answer ERROR.
        if (o.hangup) {
            drop_connection_locked();
            refuse_caller_locked();
        }
        switch (o.action) {
            case ModemAction::None: result(o.result); break;
            case ModemAction::Dial: dial(o.dial); break;
            case ModemAction::Answer:
                if (caller_fd_ >= 0) answer_locked(now);
                else result(ModemResult::NoCarrier);
                break;
            case ModemAction::Online:
                // Going back on line works only while the connection was kept, as it is after the
                // escape sequence or a DTR drop in mode 1.
                if (conn_fd_ >= 0) {
                    online_ = true;
                    escape_.reset(now);
                    result(ModemResult::Connect);
                } else {
                    result(ModemResult::NoCarrier);
                }
                break;
        }
    }

    void dial(const std::string& text) {
        if (conn_fd_ >= 0) {
            result(ModemResult::Error);
            return;
        }
        ModemDialString d = modem_parse_dial(text);
        std::string host_port = d.target;
        bool raw = false;
        auto map = modem_numbers_load(number_dir_ ? number_dir_() : std::string());
        // The number list is consulted first, even for names. A target it lacks is used as a host
        // with default port 23, unless it is purely a number, which then gives NO CARRIER.
        if (auto hit = modem_number_find(map, d.target)) {
            host_port = hit->host_port;
            raw = hit->raw;
        } else if (d.is_number) {
            host_port.clear();  // a number nobody has: nothing answers
        }
        HostPort hp;
        if (host_port.empty() || !split_host_port(host_port, "23", &hp)) {
            result(ModemResult::NoCarrier);
            return;
        }
        auto job = std::make_shared<DialJob>();
        job->host = hp.host;
        job->port = hp.port;
        // S8 is the length of one comma in seconds: two commas with S8 at 2 give 4000 ms. S7 is
        // the wait in seconds, with 0 counted as 1.
        job->pause_ms = d.pauses * regs_.s[8] * 1000;
        job->wait_ms = (regs_.s[7] > 0 ? regs_.s[7] : 1) * 1000;
        job->quiet_answer = d.quiet_answer;
        dial_start(job);
        // Ownership is shared because the poll loops keep their own copy, so the job they watch
        // survives a cancel_dial_locked() in the meantime.
        job_ = std::move(job);
        dial_raw_ = raw;
    }

    void dial_done(uint64_t now) {
        std::shared_ptr<DialJob> job = std::move(job_);
        job_.reset();
        if (job->fd < 0) {
            result(job->failure);
            return;
        }
        conn_fd_ = job->fd;
        // The connection now belongs to conn_fd_, so the job must no longer name the descriptor.
        job->fd = -1;
        if (!dial_raw_) start_codec(TelnetCodec::Role::client);
        online_ = true;
        escape_.reset(now);
        result(ModemResult::Connect);
    }

    void cancel_dial_locked() {
        if (!job_) return;
        job_->cancel();
        job_.reset();
    }

    // --- incoming calls ---------------------------------------------------

    void accept_caller(uint64_t now) {
        // The caller may have gone between the poll and this call; the failure is simply ignored
        // and the next poll looks again.
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (conn_fd_ >= 0 || caller_fd_ >= 0 || job_) {
            ::close(fd);  // one line: a second caller finds it busy
            return;
        }
        caller_fd_ = fd;
        regs_.s[1] = 0;
        // Makes the first RING due at once, on the next run_timers(), rather than after a full
        // cadence.
        next_ring_ = now;
    }

    void ring(uint64_t now) {
        next_ring_ = now + kRingCadenceMs;
        // Stopping at 255 keeps the 8-bit register from wrapping to 0, which would start the count
        // afresh.
        if (regs_.s[1] < 255) ++regs_.s[1];
        result(ModemResult::Ring);
        // With S0 at 2, the first ring sets S1 to 1 and the second, six seconds later, sets it to
        // 2 and answers. S0 at 0 leaves answering to the program, and so does DTR being off.
        if (dtr_ && regs_.s[0] > 0 && regs_.s[1] >= regs_.s[0]) answer_locked(now);
    }

    void answer_locked(uint64_t now) {
        // The descriptor changes hands without being closed. Both callers have checked that
        // caller_fd_ is valid.
        conn_fd_ = caller_fd_;
        caller_fd_ = -1;
        regs_.s[1] = 0;
        int one = 1;
        // Lets the system notice a far end that vanished silently, which then shows as an error on
        // the socket.
        setsockopt(conn_fd_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        start_codec(TelnetCodec::Role::server);
        online_ = true;
        escape_.reset(now);
        result(ModemResult::Connect);
    }

    void refuse_caller_locked() {
        if (caller_fd_ < 0) return;
        retire(caller_fd_);
        caller_fd_ = -1;
        regs_.s[1] = 0;
    }

    // --- the connection ---------------------------------------------------

    void start_codec(TelnetCodec::Role role) {
        codec_ = std::make_unique<TelnetCodec>(role);
        codec_->start(&out_);
        // Sends whatever the codec queued at its start now, without waiting for the program to
        // write.
        flush_locked();
    }

    void drop_connection_locked() {
        if (conn_fd_ >= 0) {
            // The close itself may be deferred while the reader polls, so the shutdown is what
            // ends the connection at once. It also makes a poll on the socket return.
            shutdown(conn_fd_, SHUT_RDWR);
            retire(conn_fd_);
        }
        conn_fd_ = -1;
        codec_.reset();
        out_.clear();  // and its memory, whatever the far end left unread
        online_ = false;
        want_write_ = false;
    }

    // The far end went away.
    void lost_carrier() {
        // The result comes from here because drop_connection_locked() is silent; a hang-up the
        // program asked for is reported by its own command or not at all.
        drop_connection_locked();
        result(ModemResult::NoCarrier);
    }

    // Sends what waits; true when nothing is left.
    bool flush_locked() {
        while (!out_.empty() && conn_fd_ >= 0) {
            ssize_t w = ::send(conn_fd_, out_.front(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The reader adds POLLOUT to its poll only while this is set, so the poke makes it
                // start watching. A partial send removes just the bytes taken and the loop goes on
                // with the rest.
                want_write_ = true;
                poke();
                return false;
            }
            if (w <= 0) {
                out_.clear();  // the reader sees the end and says NO CARRIER
                return true;
            }
            out_.sent(static_cast<size_t>(w));
        }
        return true;
    }

    // Reads the connection: false when it has ended.
    bool read_connection() {
        char raw[kChunk];
        ssize_t n = ::recv(conn_fd_, raw, sizeof raw, MSG_DONTWAIT);
        if (n == 0) return false;
        // These three errors mean no data for now; any other counts as the end of the connection,
        // just like a received length of 0.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // In command mode with the connection up, what the far end sends is
        // dropped, as a modem does; telnet answers still go out.
        std::string dropped;
        std::string* sink = online_ ? &to_dte_ : &dropped;
        if (codec_) codec_->decode(raw, static_cast<size_t>(n), sink, &out_);
        else sink->append(raw, static_cast<size_t>(n));
        flush_locked();
        return true;
    }

    // --- the reader thread ------------------------------------------------

    // The escape guard time ending, and the next RING of a call.
    void run_timers(uint64_t now) {
        if (online_ && escape_.due(now, regs_)) {
            online_ = false;
            // Starts the detector afresh, so the sequence just used is not found due again. The
            // connection stays up in command mode.
            escape_.reset(now);
            result(ModemResult::Ok);
        }
        if (caller_fd_ >= 0 && now >= next_ring_) ring(now);
    }

    // When run_timers() has something to do next (0: nothing).
    uint64_t next_timer() const {
        uint64_t next = 0;
        if (online_) next = escape_.deadline(regs_);
        // The earlier of the two wins: an escape deadline of 5000 and a ring at 4200 give 4200.
        // The zero test is needed because 0 stands for no deadline and would look earliest.
        if (caller_fd_ >= 0 && (next == 0 || next_ring_ < next)) next = next_ring_;
        return next;
    }

    // Adds the listening socket, a ringing caller and a dial in progress to
    // a poll set, with where each went (-1: not watched).
    void watch_calls_and_dial(pollfd* fds, nfds_t* nf, const std::shared_ptr<DialJob>& job, int* listen_at,
                              int* caller_at, int* job_at) const {
        if (listen_fd_ >= 0) {
            *listen_at = static_cast<int>(*nf);
            fds[(*nf)++] = {listen_fd_, POLLIN, 0};
        }
        if (caller_fd_ >= 0) {
            *caller_at = static_cast<int>(*nf);
            // Only the caller hanging up is watched for. Data it sends early waits in the socket
            // until the call is answered, and does not wake the poll over and over.
            fds[(*nf)++] = {caller_fd_, POLLRDHUP, 0};
        }
        if (job) {
            *job_at = static_cast<int>(*nf);
            fds[(*nf)++] = {job->done_fd, POLLIN, 0};
        }
    }

    // True when read() has something to do.
    bool park_locked(std::unique_lock<std::mutex>& lock, int timer_fd) {
        // Queued output needs read(), since the connection is left out of this poll and its
        // POLLOUT would go unseen.
        if (stop_ || want_write_ || to_dte_off_ < to_dte_.size()) return true;
        std::shared_ptr<DialJob> job = job_;
        // Five is the most that can be used: the pipe, the timer, the listening socket, a caller
        // and a dial. In read_locked() the connection takes the timer's place.
        pollfd fds[5];
        nfds_t nf = 0;
        fds[nf++] = {pipe_[0], POLLIN, 0};
        fds[nf++] = {timer_fd, POLLIN, 0};
        int listen_at = -1, caller_at = -1, job_at = -1;
        watch_calls_and_dial(fds, &nf, job, &listen_at, &caller_at, &job_at);
        const uint64_t now = platform::millis();
        const uint64_t next = next_timer();
        const int timeout = next == 0 ? -1 : next > now ? static_cast<int>(next - now) : 0;
        // While the mutex is released another call may refuse or answer this caller, so
        // handle_events() compares this copy with caller_fd_ before acting on the event.
        const int caller = caller_fd_;
        lock.unlock();
        const int ready = poll(fds, nf, timeout);
        // Noted before the mutex is taken again, as later calls may change errno.
        const bool interrupted = ready < 0 && errno == EINTR;
        lock.lock();
        if (ready < 0) return !interrupted;
        if (ready == 0) return true;  // a timer of the modem's own
        bool timer = fds[1].revents != 0;
        if (timer) {
            uint64_t expired;
            // Reading a timerfd clears its expiry; left unread, it would end the next park at
            // once.
            [[maybe_unused]] ssize_t n = ::read(timer_fd, &expired, sizeof expired);
        }
        handle_events(fds, -1, -1, listen_at, caller_at, caller, job_at, job);
        // Index 0 is left out, as a poke alone is no reason to read; the state it announced is
        // tested below.
        for (nfds_t i = 2; i < nf; ++i)
            if (fds[i].revents != 0) return true;
        return timer || stop_ || want_write_ || to_dte_off_ < to_dte_.size();
    }

    int read_locked(std::unique_lock<std::mutex>& lock, uint8_t* buf, int max) {
        for (;;) {
            if (stop_) return -2;
            uint64_t now = platform::millis();
            // Timers run before the delivery test, so an OK or RING that has just fallen due is
            // handed over in this pass.
            run_timers(now);
            if (max > 0 && to_dte_off_ < to_dte_.size()) return deliver(buf, max);

            std::shared_ptr<DialJob> job = job_;
            pollfd fds[5];
            nfds_t nf = 0;
            fds[nf++] = {pipe_[0], POLLIN, 0};
            int conn_at = -1, listen_at = -1, caller_at = -1, job_at = -1;
            if (conn_fd_ >= 0) {
                // With the ring full and on line, the connection waits (the
                // far end's TCP holds what it sends); so it does while the
                // answers it has not read fill the queue. An end it
                // reports itself (a reset) still shows.
                short ev = 0;
                // In command mode received data is discarded, so the program's lack of room does
                // not hold it back.
                if ((max > 0 || !online_) && !out_.answers_full()) ev |= POLLIN | POLLRDHUP;
                if (want_write_) ev |= POLLOUT;
                conn_at = static_cast<int>(nf);
                fds[nf++] = {conn_fd_, ev, 0};
            }
            watch_calls_and_dial(fds, &nf, job, &listen_at, &caller_at, &job_at);
            int timeout = -1;
            const uint64_t next = next_timer();
            if (next != 0) timeout = next > now ? static_cast<int>(next - now) : 0;
            // Copied for the same reason as the caller: the events belong to this descriptor only
            // if conn_fd_ still equals it after the poll.
            int conn = conn_fd_;

            int caller = caller_fd_;

            lock.unlock();
            int ready = poll(fds, nf, timeout);
            lock.lock();
            if (ready < 0 && errno != EINTR) return -2;
            if (ready > 0) handle_events(fds, conn_at, conn, listen_at, caller_at, caller, job_at, job);
            // Only now may a number the poll used be given out again.
            close_retired();
            // A kick: the caller looks again (at the ring's room, at whether
            // to park); what the events brought is delivered by the next call.
            if (ready > 0 && fds[0].revents != 0) return 0;
        }
    }

    void handle_events(const pollfd* fds, int conn_at, int conn, int listen_at, int caller_at, int caller,
                       int job_at, const std::shared_ptr<DialJob>& job) {
        uint64_t now = platform::millis();
        if (fds[0].revents != 0) drain_pipe();
        if (conn_at >= 0 && fds[conn_at].revents != 0 && conn == conn_fd_) {
            short r = fds[conn_at].revents;
            // Output is flushed before input is read. want_write_ is cleared only once the queue
            // is empty, so a partly sent queue keeps POLLOUT on.
            if ((r & POLLOUT) != 0 && flush_locked()) {
                want_write_ = false;
                platform::wake();
            }
            bool ended = (r & POLLNVAL) != 0;
            if ((r & (POLLIN | POLLRDHUP | POLLERR | POLLHUP)) != 0) ended = !read_connection();
            if (ended) lost_carrier();
        }
        // A job cancelled during the poll no longer equals job_, so its late completion is not
        // taken for a connection.
        if (job_at >= 0 && fds[job_at].revents != 0 && job == job_ && job->done.load()) dial_done(now);
        // A caller who has gone is removed before a new one is accepted; when both events arrive
        // in one poll, the new caller finds the line free.
        if (caller_at >= 0 && fds[caller_at].revents != 0 && caller == caller_fd_) refuse_caller_locked();
        if (listen_at >= 0 && fds[listen_at].revents != 0) accept_caller(now);
    }

    // Callers make sure that max is positive. Ten waiting bytes read with max 4 come out as 4, 4
    // and 2; the offset moves instead of the text, and the buffer is emptied at the end.
    int deliver(uint8_t* buf, int max) {
        size_t left = to_dte_.size() - to_dte_off_;
        size_t n = left < static_cast<size_t>(max) ? left : static_cast<size_t>(max);
        std::memcpy(buf, to_dte_.data() + to_dte_off_, n);
        to_dte_off_ += n;
        if (to_dte_off_ == to_dte_.size()) {
            to_dte_.clear();
            to_dte_off_ = 0;
        }
        return static_cast<int>(n);
    }

    // The speed reported is the baud rate from the last open() or reconfigure(), not a measure of
    // the network connection.
    void result(ModemResult r) { to_dte_ += modem_result_text(regs_, r, speed_); }

    // A descriptor the reader may be polling is closed once it is not.
    void retire(int fd) {
        if (fd < 0) return;
        if (reading_) retired_.push_back(fd);
        else ::close(fd);
    }
    void close_retired() {
        for (int fd : retired_) ::close(fd);
        retired_.clear();
    }

    void poke() {
        if (pipe_[1] < 0) return;
        char c = 1;
        // A write that fails on a full pipe loses nothing, because the pipe is already readable
        // and will wake the reader.
        [[maybe_unused]] ssize_t n = ::write(pipe_[1], &c, 1);
    }
    void drain_pipe() {
        char b[64];
        while (pipe_[0] >= 0 && ::read(pipe_[0], b, sizeof b) > 0) {
        }
    }

    const std::string listen_at_;
    const std::string config_error_;
    const std::function<std::string()> number_dir_;
    std::string error_;
    int pipe_[2] = {-1, -1};
    // Atomic because stop_read() sets it without taking mu_.
    std::atomic<bool> stop_{false};

    std::mutex mu_;
    ModemRegisters regs_;
    ModemLineEditor editor_;
    ModemEscape escape_;
    long speed_ = 9600;
    bool dtr_ = true;
    bool online_ = false;
    // True for the whole of read() or park(), including the polls during which mu_ is free.
    bool reading_ = false;
    std::string to_dte_;  // for the program, from to_dte_off_ on
    size_t to_dte_off_ = 0;

    int conn_fd_ = -1;
    std::unique_ptr<TelnetCodec> codec_;  // none on a raw connection
    OutQueue out_;                        // for the far end, not yet taken by the socket
    bool want_write_ = false;

    // Set exactly while a dial is under way; bytes from the program then cancel it instead of
    // reaching the editor.
    std::shared_ptr<DialJob> job_;
    bool dial_raw_ = false;

    int listen_fd_ = -1;
    int caller_fd_ = -1;  // ringing, not yet answered
    uint64_t next_ring_ = 0;
    std::vector<int> retired_;
};

}  // namespace

std::unique_ptr<Device> make_modem_device(const std::string& spec, std::function<std::string()> number_dir) {
    std::string listen_at, error;
    // A spec of five characters or fewer means a modem that takes no calls. For modem:listen=2323
    // the option is listen=2323 and the address kept is 2323. An option that does not fit is not
    // refused here: the device is still made, and its open() returns 2 with this text.
    if (spec.size() > 5) {
        std::string opt = spec.substr(6);  // after "modem:"
        if (spec[5] == ':' && opt.rfind("listen=", 0) == 0 && opt.size() > 7) listen_at = opt.substr(7);
        else error = spec + ": the modem takes listen=[ADDR:]PORT";
    }
    return std::make_unique<ModemDevice>(listen_at, error, std::move(number_dir));
}

}  // namespace serial
