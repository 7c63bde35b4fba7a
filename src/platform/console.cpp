#include "platform/console.h"

#include "platform/context.h"
#include "platform/idle.h"

namespace platform {

void Console::push(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::MousePress:
            // Cells become pixels, 8 to a cell: column 10 gives x 80.
            mouse_.x = e.x * 8;
            mouse_.y = e.y * 8;
            mouse_.left_down = true;
            ++mouse_.presses;
            mouse_.press_x = mouse_.x;
            mouse_.press_y = mouse_.y;
            return;
        case InputEvent::MouseRelease:
            mouse_.x = e.x * 8;
            mouse_.y = e.y * 8;
            mouse_.left_down = false;
            ++mouse_.releases;
            mouse_.release_x = mouse_.x;
            mouse_.release_y = mouse_.y;
            return;
        case InputEvent::MouseMove:
            mouse_.x = e.x * 8;
            mouse_.y = e.y * 8;
            return;
        default:
            queue_.push_back(e);
    }
}

void Console::apply_mouse_events() {}

bool Console::key_waiting() {
    pump();
    for (const InputEvent& e : queue_)
        if (e.kind == InputEvent::KeyPress) return true;
    return false;
}

bool Console::key_queued(Key k) {
    pump();
    for (const InputEvent& e : queue_)
        if (e.kind == InputEvent::KeyPress && e.key == k) return true;
    return false;
}

bool Console::take_key(Key k) {
    pump();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->kind == InputEvent::KeyPress && it->key == k) {
            queue_.erase(it);
            return true;
        }
    }
    return false;
}

Key Console::read_key() {
    if (no_keys() && !key_waiting()) return {27, scan::Esc};
    while (!key_waiting()) idle_until(kForever);
    // A lone-Alt gesture in front of the key is dropped by a plain read.
    while (queue_.front().kind != InputEvent::KeyPress) {
        queue_.pop_front();
        alt_tap_seen_ = false;
    }
    Key k = queue_.front().key;
    queue_.pop_front();
    return k;
}

uint8_t Console::shift_flags() {
    pump();
    uint8_t flags = scroll_lock_ ? kScrollLock : 0;
    if (queue_.empty()) {
        alt_tap_seen_ = false;
        return flags;
    }
    const InputEvent& e = queue_.front();
    if (e.kind == InputEvent::AltTap) {
        if (!alt_tap_seen_) {
            alt_tap_seen_ = true;
            return flags | kAlt;
        }
        queue_.pop_front();
        alt_tap_seen_ = false;
        return flags;
    }
    // These flags belong to the key at the front, so a caller must read them before read_key
    // removes it.
    if (e.with_alt) flags |= kAlt;
    if (e.with_shift) flags |= kShiftLeft;
    return flags;
}

int Console::mouse_presses(int* x, int* y) {
    int n = mouse_.presses;
    // Only the count is cleared: a second call returns 0 with the same position.
    mouse_.presses = 0;
    if (x) *x = mouse_.press_x;
    if (y) *y = mouse_.press_y;
    return n;
}

int Console::mouse_releases(int* x, int* y) {
    int n = mouse_.releases;
    mouse_.releases = 0;
    if (x) *x = mouse_.release_x;
    if (y) *y = mouse_.release_y;
    return n;
}

namespace {

class HeadlessConsole : public Console {};

std::unique_ptr<Console>& slot() { return context().console; }

}  // namespace

std::unique_ptr<Console> make_headless_console() { return std::make_unique<HeadlessConsole>(); }

Console& console() { return *slot(); }
// The assignment destroys the console it replaces, so references taken earlier from console() end
// here.
void set_console(std::unique_ptr<Console> c) { slot() = std::move(c); }

}  // namespace platform
