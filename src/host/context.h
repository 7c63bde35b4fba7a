// The host layer's part of the program context: the running host mode
// (its flag, the caller's access level, the host directory and its jail,
// the prompt and input line), chat mode's split screen and message, and the
// kept Host Mode Setup dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/chat_editor.h"
#include "script/context.h"
#include "ui/ui_state.h"

struct wn_window;

struct HostState {
    bool on = false;
    int level = 0;            // 0 none, 1 normal, 2 change-directory rights
    std::string root;         // the host path as the system resolves it: callers stay below it
    std::string dir;          // the host current directory
    bool timed_out = false;
    bool goodbye = false;
    int prompt = 1;           // the last prompt sent
    bool file_name_mode = false;
    int page_lines = 0;
    std::string input;        // the input line
    bool input_masked = false;
    // Uploads stored under a new name (an old file had theirs): told to the
    // caller after the transfer.
    std::vector<std::pair<std::string, std::string>> renamed;
    // The line and directory from before host mode.
    int saved_baud = 0, saved_data = 8, saved_stop = 1;
    char saved_parity = 'N';
    std::string saved_cwd;
};

struct ChatState {
    wn_window* win = nullptr;       // rows 20 to 24: the separator and the message
    wn_window* terminal = nullptr;  // the window active before chat mode
    ChatEditor editor;
    bool saved_crlf = false;        // " CR to CR/LF " before chat mode
    void (*changed)(bool on) = nullptr;  // the Chat Mode check mark follows
};

namespace host {

class Context : public script::Context {
public:
    HostState host;
    ChatState chat;
    KeptDialog setup;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace host
