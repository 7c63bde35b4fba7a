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
// stores).
void drain_wake_pipe(IdleState& s) {
    if (!s.wake_pending.load(std::memory_order_acquire)) return;
    char buf[64];
    while (s.wake_pipe[0] >= 0 && read(s.wake_pipe[0], buf, sizeof buf) > 0) {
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

// How long after a batched wait ends the reader stores what it held back:
// the pass after that wait takes what came before the hold, and the next
// batched wait (the main loop keeps batching a while after a stream) is
// not woken by it, so a stream costs each thread one wake-up a frame.
constexpr uint64_t kHoldLagMs = 2;

// queued_keys_end: a key already in the queue ends the wait at once;
// batch: a batched wait while receiving.
void idle_wait(uint64_t deadline_ms, bool queued_keys_end, bool batch = false);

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

void idle_until(uint64_t deadline_ms) { idle_wait(deadline_ms, true); }

// Without receiving nothing streams in: the first bytes wake the wait at once.
void idle_until_batched(uint64_t deadline_ms, bool receiving) { idle_wait(deadline_ms, true, receiving); }

void wake_received() {
    IdleState& s = st();
    if (s.batching.load() && millis() < s.batch_until.load()) return;
    wake();
}

uint64_t received_hold_until() {
    IdleState& s = st();
    if (!s.batching.load()) return 0;
    const uint64_t until = s.batch_until.load();
    return millis() < until ? until + kHoldLagMs : 0;
}
void idle_until_input(uint64_t deadline_ms) { idle_wait(deadline_ms, false); }

namespace {

void idle_wait(uint64_t deadline_ms, bool queued_keys_end, bool batch) {
    IdleState& s = st();
    ++s.count;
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
    if (batch) {
        // The wait looks at the ring by itself one frame on; received bytes
        // do not wake it before then.
        timeout = timeout < 0 ? static_cast<int>(kFrameMs) : std::min(timeout, static_cast<int>(kFrameMs));
        s.batch_until.store(now + static_cast<uint64_t>(timeout));
        s.batching.store(true);
    }
    pollfd fds[2];
    int n = 0;
    if (s.wake_pipe[0] >= 0) fds[n++] = {s.wake_pipe[0], POLLIN, 0};
    if (con.input_fd() >= 0) fds[n++] = {con.input_fd(), POLLIN, 0};
    poll(fds, static_cast<nfds_t>(n), timeout);
    if (batch) s.batching.store(false);
    drain_wake_pipe(s);
    con.pump();
    present_if_due(s, millis());
}

}  // namespace

}  // namespace platform
