// Host mode: answering calls, the log-on with its passwords, the caller's
// command menu, and the Host Mode Setup dialog.
//
// Menu commands:
//   void host_run();            // "Host Mode" (Alt-M, the /m switch)
//   void host_setup_dialog();   // "Host Mode Setup..."
#pragma once

#include <string>

void host_run();
void host_setup_dialog();

// Whether host mode is running (its Alt-M leaves it).
bool host_mode_on();

// The dialogue with the caller. Every text sent is also shown in the
// terminal window, the line buffer and, while capture is on, the capture
// file.
void host_send_text(const char* text, int len);
void host_send(const std::string& text);
// Reads one line from the caller or the operator's keys into the input
// line (12 characters in file-name mode, else 80): 1 when Enter ended it,
// 0 when Esc cancelled it, 120 seconds passed (the timed-out flag is set),
// the line dropped or the operator left host mode. echo_crlf: Enter echoes
// CR LF; masked: each character is echoed as "*" (passwords).
int host_read_line(bool echo_crlf, bool masked = false);
// The input line host_read_line filled.
const std::string& host_input();
// Sends prompt n (1..8); 0 sends the last one again.
void host_prompt(int n);
// Paged output: mode 0 resets the line count, 1 sends a line with
// "--more--" pauses, 2 ends a listing. false when the caller (or the
// operator) stopped it.
bool host_paged_output(const std::string& line, int mode);
// The operator's Alt-M while a caller is on line: the "Leaving Host Mode"
// box; host mode goes off whatever the answer.
void host_leave_question();
