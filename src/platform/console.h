// Console back ends: the terminal presents the cell screen and supplies keys
// and mouse events in the BIOS and mouse-driver model.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/keys.h"
#include "platform/screen.h"

namespace platform {

// The mouse driver's model: presence, pointer shown or hidden, position in
// pixels (cell x 8), press and release counts of the left button since the
// last read of each, and the buttons held now.
struct MouseState {
    bool present = false;
    int visible = 0;  // show increments, hide decrements; shown when > 0
    int x = 0, y = 0; // pixels
    bool left_down = false;
    int presses = 0, releases = 0;
    int press_x = 0, press_y = 0;     // position of the last press
    int release_x = 0, release_y = 0; // position of the last release
};

// One queued input event. The queue keeps the order in which the terminal
// delivered keys, the lone-Alt gesture and mouse changes.
struct InputEvent {
    enum Kind : uint8_t { KeyPress, AltTap, MousePress, MouseRelease, MouseMove } kind = KeyPress;
    Key key{};
    bool with_alt = false;  // the key came with Alt held
    int x = 0, y = 0;       // cells, for mouse events
    bool with_shift = false;  // the terminal reported Shift held (not for plain capitals)
};

class Console {
public:
    virtual ~Console() = default;

    // Enter and leave full-screen mode. stop() restores the terminal exactly
    // and must be safe to call from a signal handler path more than once.
    virtual bool start() { return true; }
    virtual void stop() {}
    // Show the dirty parts of the screen. Called when the program idles.
    virtual void present(Screen&) {}
    // Descriptor to poll for input, or -1.
    virtual int input_fd() const { return -1; }
    // Reads what the terminal has sent into the event queue without blocking.
    virtual void pump() {}
    // Rings the terminal bell.
    virtual void bell() { ++bells_; }
    // True while the terminal is too small for the 80x25 screen.
    virtual bool too_small() const { return false; }
    // Whether colours are shown at all (not under NO_COLOR, not on a
    // terminal without them): the stand-in for a colour adapter.
    virtual bool shows_color() const { return color_; }
    // Monochrome presentation: the attributes as a monochrome monitor shows
    // them (light background reversed, foreground 1 underlined, intensity
    // bright), whatever colours the terminal has.
    virtual void set_monochrome(bool on) { monochrome_ = on; }
    bool monochrome() const { return monochrome_; }
    // A console that never has keys (a run without a terminal): a read of
    // a key answers Esc at once instead of waiting for ever, so a box that
    // waits for Ok closes and a PAUSE goes on.
    virtual bool no_keys() const { return false; }
    // Tests: a console that shows no colour.
    void set_shows_color(bool on) { color_ = on; }

    // The BIOS keyboard: a key is waiting, read it, the shift flags.
    // The flags report Alt down while the next event is an Alt key, and for
    // one read when it is the lone-Alt gesture, which the next read removes
    // (Alt released). Scroll Lock is a toggled state of its own.
    // A lone-Alt gesture in the queue does not hold back the keys behind
    // it: key_waiting looks past it and read_key drops it.
    bool key_waiting();
    // The flags have shown Alt down for a lone-Alt gesture and the next read
    // shows it released: a wait must not sleep through that.
    bool alt_release_pending() const {
        return alt_tap_seen_ && !queue_.empty() && queue_.front().kind == InputEvent::AltTap;
    }
    Key read_key();  // waits (through idle_until) when no key is waiting
    // A press of key k anywhere in the queue (behind other keys too);
    // take_key also removes the first one. Neither waits.
    bool key_queued(Key k);
    bool take_key(Key k);
    uint8_t shift_flags();
    void toggle_scroll_lock() { scroll_lock_ = !scroll_lock_; }

    // The mouse driver.
    MouseState& mouse() { return mouse_; }
    void mouse_show() { ++mouse_.visible; }
    void mouse_hide() { --mouse_.visible; }
    // Reads and clears the press or release count; position of the last one.
    int mouse_presses(int* x, int* y);
    int mouse_releases(int* x, int* y);

    // Queue access for back ends and tests.
    void push(const InputEvent& e);
    void push_key(Key k, bool with_alt = false) { push({InputEvent::KeyPress, k, with_alt, 0, 0}); }
    void push_alt_tap() { push({InputEvent::AltTap, {}, true, 0, 0}); }
    bool queue_empty() const { return queue_.empty(); }
    int bells() const { return bells_; }

protected:
    void apply_mouse_events();  // moves leading mouse events into the mouse state
    std::deque<InputEvent> queue_;
    MouseState mouse_;
    bool alt_tap_seen_ = false;
    bool scroll_lock_ = false;
    int bells_ = 0;
    bool color_ = true;
    bool monochrome_ = false;
};

// The active back end; a headless one until set_console installs another.
Console& console();
void set_console(std::unique_ptr<Console> c);

// The headless back end for tests: presents nothing, counts bells.
std::unique_ptr<Console> make_headless_console();
// The ncursesw back end on the process's terminal.
std::unique_ptr<Console> make_curses_console();

// The ncursesw back end on given descriptors (tests use a pty).
struct CursesOptions {
    int in_fd = 0;
    int out_fd = 1;
    const char* term = nullptr;  // terminal type; $TERM when null
};
std::unique_ptr<Console> make_curses_console(const CursesOptions& opt);

}  // namespace platform
