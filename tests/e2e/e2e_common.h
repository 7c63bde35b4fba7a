// What the end-to-end tests share: the program, a directory as after an
// install, and the first-run questions.
#pragma once

#include <string>

#include "e2e/tmux.h"
#include "rig/tempdir.h"

namespace e2e {

// build/korvex.
std::string korvex();
// Copies the shipped files of data/ into dir.
void ship_data(const rig::TempDir& dir);
// Answers the first run's questions: colour monitor, COM1, plain text
// (TTY). Waits for the main screen (ends the test on a time-out).
void answer_first_run(Tmux& tm);
// The question of what is on the line: 0 a Linux host, 1 a bulletin board,
// 2 plain text.
void answer_line_use(Tmux& tm, int choice);
// Setup > Line Settings...: waits until the dialog shows.
void open_line_settings(Tmux& tm);
// File > Receive File > Ymodem: waits until its path dialog shows.
void open_ymodem_receive(Tmux& tm);
// Ships the data and runs the program once with no usable line, so that a
// setup file exists and later starts ask nothing.
void prepare_setup(const rig::TempDir& dir);
// Sets the setup file's " Redial on busy " switch (byte 15).
void set_redial(const rig::TempDir& dir, bool on);

}  // namespace e2e
