// What the window kit, the dialogs, the message boxes, help and the file
// dialogs keep between calls: the user-interface layer's part of the
// program context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "ui/dlg.h"
#include "ui/file_list.h"
#include "ui/help_file.h"
#include "ui/msg.h"
#include "ui/wn.h"

// The window kit: open windows bottom first, the frame characters, what
// wn_begin recorded.
struct WindowKit {
    std::vector<std::unique_ptr<wn_window>> stack;
    wn_window* active = nullptr;
    uint8_t frame[6] = {218, 191, 196, 179, 192, 217};
    bool begun = false;
    std::unique_ptr<platform::Screen> start_screen;
    int mode = 3;
};

// dlg_run's latches between calls: Esc, a held press, a drag, double clicks,
// auto-repeat.
struct DlgLatch {
    bool esc = false;
    bool held = false;
    bool dragging = false;
    int drag_dr = 0, drag_dc = 0;  // pointer offset from the window's top-left
    bool scroll_shown = false;
    bool have_press = false;
    uint32_t last_press = 0;
    bool armed = false;
    int last_ctrl = -1;
    int last_list = -1, last_line = -1;
    uint32_t repeat_at = 0;
};

// A dialog built once and kept for the rest of the run (it remembers what
// was typed into it); freed with the context.
class KeptDialog {
public:
    KeptDialog() = default;
    KeptDialog(const KeptDialog&) = delete;
    KeptDialog& operator=(const KeptDialog&) = delete;
    ~KeptDialog() { dlg_free(d_); }
    dlg_dialog*& get() { return d_; }
    KeptDialog& operator=(dlg_dialog* d) {
        d_ = d;
        return *this;
    }
    operator dlg_dialog*() const { return d_; }
    dlg_dialog* operator->() const { return d_; }

private:
    dlg_dialog* d_ = nullptr;
};

struct DlgState {
    bool mark_cursor = false;
    platform::Key last_key{};
    DlgLatch latch;
};

struct HelpState {
    std::vector<help_topic_entry> topics;  // help_topics, at most kHelpMaxTopics
    std::string dat_path;
    std::vector<HelpLine> lines;           // the open topic's text
    KeptDialog index;
    KeptDialog text;
};

struct MsgState {
    KeptDialog error;
    KeptDialog confirm;
    ShellHooks shell;
    Adapter adapter = Adapter::Vga;
    WaitTextEcho wait_echo;
};

struct FselDialogs {
    KeptDialog file;   // the one-file dialog
    KeptDialog files;  // the multi-file dialog
    std::vector<fsel_file_entry*> chosen;  // the chain in order, while the dialog runs
    void (*fatal)() = nullptr;
    wn_window* open = nullptr;  // the window of the open dialog
    std::string last_name;
};
