// Message boxes, the status area of row 0, the about box with its quick
// help panel, the DOS shell, the first-run monitor question and the wait for
// a text on the line.
//
// Entry points the start-up code and the main loop call:
//   void status_message(const char* text);
//   void msg_error(const char* text);
//   void msg_error_detail(const char* text, const char* detail);
//   MsgAnswer msg_confirm(const char* text); // kMsgOk, kMsgCancelled
//   void msg_notice(const char* title, const std::vector<std::string>& lines);
//   void about_box();
//   void ask_monitor_type();
//   void dos_shell();
//   int  wait_for_text(const char* text, int seconds, bool esc_cancels);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dlg.h"

// Status message area: row 0, columns 42 to 55.
inline constexpr int kStatusCol = 42;
inline constexpr int kStatusWidth = 14;

// Clears the 14 cells of the status area and writes text there (cut to 14).
void status_message(const char* text);
// " Error " box with "  Ok  "; waits for Ok, Enter or Esc.
void msg_error(const char* text);
// The same box with a second line under the text saying what failed and
// why (cut to the widest box; none when detail is null or empty).
void msg_error_detail(const char* text, const char* detail);
// The answer of the " Warning " box (the values are what callers that keep
// it as a flag test).
enum MsgAnswer : int { kMsgCancelled = 0, kMsgOk = 1 };
// " Warning " box with "  Ok  " and "Cancel" (Cancel focused): kMsgOk for Ok
// only.
MsgAnswer msg_confirm(const char* text);

// A box of lines (left-aligned, each cut to the widest box; at most
// kNoticeLines of them) with "  Ok  ", at the error box's place; waits for
// Ok, Enter or Esc. Nothing when there are no lines.
inline constexpr int kNoticeLines = 16;
void msg_notice(const char* title, const std::vector<std::string>& lines);

// The two start-up dialogs behind them (built by msg_build, which menu_build
// runs; built on first use otherwise). They share the error dialog's position.
void msg_build();
dlg_dialog* msg_error_dialog();
dlg_dialog* msg_confirm_dialog();

// The program's version: the about box and --version show it.
inline constexpr const char* kVersion = "1.3.6";
void about_box();
// Opens the quick help panel; null when the window cannot be opened.
wn_window* quick_help();
// Bytes of memory the program can still obtain (available physical memory,
// within the process's address-space limit).
uint64_t dos_free_bytes();

// The display adapter start-up found (the quick help panel names it).
enum class Adapter { Mono, Cga, Ega, Vga, Hercules };
void set_display_adapter(Adapter a);
Adapter display_adapter();

void dos_shell();
// Run by dos_shell to leave and re-enter full-screen mode around the child;
// the default stops and restarts the console. Tests replace it.
struct ShellHooks {
    // Runs the command interpreter and waits; returns 0 when it ran, else
    // an errno value (ENOENT not found, ENOMEM no memory).
    int (*run)(const char* program) = nullptr;
};
ShellHooks& shell_hooks();

// First run: "(M)onochrome, (C)olor, or (L)CD" question; sets monitor_type and
// the colours, recomputes the attributes and saves the setup file.
void ask_monitor_type();

// 1 when text arrived on the line within `seconds`, 0 on time-out or Esc
// (when esc_cancels).
int wait_for_text(const char* text, int seconds, bool esc_cancels);
// While an online-service connection is active (`active`, set by the
// online-service commands) wait_for_text echoes what it reads through `echo`
// (the terminal screen's scr_putc) and keeps the mouse pointer hidden.
struct WaitTextEcho {
    bool active = false;
    void (*echo)(uint8_t byte) = nullptr;
};
WaitTextEcho& wait_text_echo();

// Takes the message boxes' remembered position from live().dialog_pos (run
// each time the setup record is applied).
void msg_apply_setup();
// The setup file's questions: "Drive Not Ready, Retry?" (1 retry).
int msg_drive_retry();

// Cleared by status_message: the dialog loop's note that "Scroll On    " shows.
void dlg_scroll_note_clear();
