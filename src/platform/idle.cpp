#include "platform/idle.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/context.h"
#include "platform/screen.h"

namespace platform {
namespace {

// Presentation rate cap during a burst: at most about 60 frames a second.
constexpr uint64_t kFrameMs = 16;

IdleState& st() { return context().idle; }

// Drained first, then the flag cleared: a wake that comes between the two
// writes nothing, and the caller, which looks again at what it waits for,
// sees what that wake announced (the exchange orders it after the waker's
// stores). Only the wake that set the flag writes, so the pipe holds at
// most one byte and one read empties it.
void drain_wake_pipe(IdleState& s) {
    if (!s.wake_pending.load(std::memory_order_acquire)) return;
    if (s.wake_pipe[0] >= 0) {
        char buf[64];
        [[maybe_unused]] ssize_t n = read(s.wake_pipe[0], buf, sizeof buf);
    }
    s.wake_pending.exchange(false, std::memory_order_acq_rel);
}

bool screen_dirty(const Screen& s) {
    if (s.cursor_dirty) return true;
    for (int r = 0; r < s.rows; ++r)
        if (s.row_dirty[r]) return true;
    return false;
}

void present_if_due(IdleState& st, uint64_t now) {
    Screen& s = screen();
    if (now - st.last_present >= kFrameMs && screen_dirty(s)) {
        console().present(s);
        st.last_present = now;
    }
}

// queued_keys_end: a key already in the queue ends the wait at once;
// batch_ms: the frame of a batched wait while receiving (0: none).
void idle_wait(uint64_t deadline_ms, bool queued_keys_end, uint64_t batch_ms = 0);

}  // namespace

IdleState::IdleState() {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
}

IdleState::~IdleState() {
    for (int fd : wake_pipe)
        if (fd >= 0) close(fd);
}

void set_idle_hook(IdleHook hook) { st().hook = std::move(hook); }
uint64_t idle_count() { return st().count; }

void wake() {
    IdleState& s = st();
    if (s.wake_pending.exchange(true, std::memory_order_acq_rel)) return;
    if (s.wake_pipe[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(s.wake_pipe[1], &c, 1);
    }
}

// An atomic exchange and a write: both may run in a signal handler.
void wake_from_signal() {
    if (detail::current_context) wake();
}

void idle_until(uint64_t deadline_ms) { idle_wait(deadline_ms, true); }

// Without receiving nothing streams in: the first bytes wake the wait at once.
void idle_until_batched(uint64_t deadline_ms, uint64_t batch_ms) { idle_wait(deadline_ms, true, batch_ms); }

uint64_t last_stream_batch_ms() { return st().last_stream_batch; }

void idle_until_input_batched(uint64_t deadline_ms, uint64_t batch_ms) { idle_wait(deadline_ms, false, batch_ms); }

void wake_received() {
    IdleState& s = st();
    if (s.batching.load() && millis() < s.batch_until.load()) return;
    wake();
}

// Doubling reaches the cap in three frames (16, 32, 64, 125 ms: a stream
// is at 8 frames a second after about a tenth of a second), so a short
// burst (a prompt, a screen drawn once) is shown at the first frame rate.
// The cap: a frame (the wake-up, the pass, the presentation and its write
// to the terminal by our own writer) costs about 200 us of CPU time on a
// 15-core VM shared with other builds, so a 115200 bit/s stream (93 s a
// MiB) in UART-sized chunks cost 0.24 s of CPU time per MiB at a 66 ms
// cap, 0.18 to 0.21 s at 100 ms and 0.16 s at 125 ms (bench/rx_e2e.py's
// paced table). 125 ms keeps it under 0.2 s with a margin, is still quick
// to the eye, and lies inside the time the kernel's tty buffer takes to
// fill at that speed (the hold bound of stream_batch_ms: 132 ms there).
uint64_t next_stream_frame_ms(uint64_t frame_ms, bool received, bool input) {
    if (!received || input || frame_ms < kStreamFrameFirstMs) return kStreamFrameFirstMs;
    return std::min(frame_ms * 2, kStreamFrameCapMs);
}

uint64_t stream_frame_after(uint64_t frame_ms, bool received, bool input, bool went_quiet) {
    return received && !went_quiet ? next_stream_frame_ms(frame_ms, received, input) : 0;
}

bool last_wait_went_quiet() { return st().went_quiet; }

uint64_t stream_batch_ms(uint64_t frame_ms, uint64_t hold_ms) {
    if (hold_ms == UINT64_MAX) return frame_ms;
    return std::min(frame_ms, std::max<uint64_t>(hold_ms / 4 * 3, 1));
}

void set_parked_reader(ParkedReader* reader) {
    IdleState& s = st();
    if (s.parked_reader && s.parked_reader != reader) s.parked_reader->release();
    s.parked_reader = reader;
}

void idle_until_input(uint64_t deadline_ms) { idle_wait(deadline_ms, false); }

namespace {

void idle_wait(uint64_t deadline_ms, bool queued_keys_end, uint64_t batch_ms) {
    IdleState& s = st();
    ++s.count;
    ParkedReader* parked = s.parked_reader;
    // Every wait but the terminal's batched one sees received bytes at once,
    // and leaves the stream's rhythm (its frame 0).
    const bool stream_begins = batch_ms > 0 && s.last_stream_batch == 0;
    s.last_stream_batch = batch_ms;
    s.went_quiet = false;
    if (parked && batch_ms == 0) parked->release();
    if (clock_is_virtual()) {
        if (s.hook) {
            s.hook(deadline_ms);
            return;
        }
        if (deadline_ms == kForever) {
            std::fprintf(stderr, "idle_until: waiting for ever with nothing scheduled\n");
            std::abort();
        }
        uint64_t now = millis();
        clock_advance(deadline_ms > now ? deadline_ms - now : 1);
        return;
    }

    Console& con = console();
    uint64_t now = millis();
    present_if_due(s, now);
    con.pump();
    if (queued_keys_end && (con.key_waiting() || con.alt_release_pending())) return;

    int timeout = -1;
    if (deadline_ms != kForever) {
        timeout = deadline_ms > now ? static_cast<int>(std::min<uint64_t>(deadline_ms - now, 1 << 30)) : 0;
    }
    if (screen_dirty(screen())) {
        int until_frame = static_cast<int>(kFrameMs - std::min(kFrameMs, now - s.last_present));
        timeout = timeout < 0 ? until_frame : std::min(timeout, until_frame);
    }
    if (batch_ms > 0) {
        // The wait looks at the line by itself one frame on; received bytes
        // do not wake it before then.
        if (parked && !parked->park()) batch_ms = std::min(batch_ms, kFrameMs);
        const int frame = static_cast<int>(std::min<uint64_t>(batch_ms, 1 << 30));
        timeout = timeout < 0 ? frame : std::min(timeout, frame);
        s.batch_until.store(now + static_cast<uint64_t>(timeout));
        s.batching.store(true);
    }
    pollfd fds[2];
    int n = 0;
    if (s.wake_pipe[0] >= 0) fds[n++] = {s.wake_pipe[0], POLLIN, 0};
    if (con.input_fd() >= 0) fds[n++] = {con.input_fd(), POLLIN, 0};
    // A stream's frame looks at the line now and then, and ends when it has
    // gone quiet: its last bytes are then drawn and shown at once.
    // A wait in the pass for the rest of a sequence (queued_keys_end
    // false) after one that found the line quiet runs its frame: the host
    // has paused inside the sequence, and its rest comes when it comes.
    const bool rest_of_sequence = !queued_keys_end;
    if (!rest_of_sequence || batch_ms == 0) s.quiet_in_pass = false;
    const int64_t arrived = batch_ms > 0 && parked && !s.quiet_in_pass ? parked->arrived() : -1;
    if (arrived >= 0 && stream_begins) s.quiet.stream(static_cast<uint64_t>(arrived));
    if (arrived < 0 || !s.quiet.begin(now, static_cast<uint64_t>(arrived), parked->quiet_gap_ms())) {
        poll(fds, static_cast<nfds_t>(n), timeout);
    } else {
        const uint64_t end = now + static_cast<uint64_t>(timeout);
        for (;;) {
            const uint64_t look = std::min(end, s.quiet.next_look());
            const int t = static_cast<int>(look > now ? look - now : 0);
            if (poll(fds, static_cast<nfds_t>(n), t) != 0) break;
            now = millis();
            if (now >= end) break;
            const int64_t a = parked->arrived();
            if (a < 0) {
                poll(fds, static_cast<nfds_t>(n), static_cast<int>(end - now));
                break;
            }
            if (s.quiet.look(now, static_cast<uint64_t>(a))) {
                s.went_quiet = true;
                s.quiet_in_pass = rest_of_sequence;
                break;
            }
        }
    }
    drain_wake_pipe(s);
    con.pump();
    if (batch_ms > 0) {
        // The pass after it draws what the device held; the next wait shows
        // it (presenting here would cut that wait short for the next frame).
        s.batching.store(false);
        if (parked) parked->take();
        return;
    }
    present_if_due(s, millis());
}

}  // namespace

}  // namespace platform
