// Text pasted into the terminal goes to the line paced.
//
// The console turns the host terminal's bracketed paste into one paste key
// (platform::scan::Paste, Console::take_paste). line_paste() is where that
// text becomes bytes for the host, the one place a paste reaches the line
// (a host that asked for bracketed paste itself would get its markers
// around the text here). Typed keys are never delayed: they go out at
// once, between the paste's paced steps.
#pragma once

#include <cstdint>
#include <string>

// The console's pasted text (the terminal's bytes, UTF-8) for the host:
// each line end it holds (CR, LF or CR LF) as the Enter key's bytes
// (enter_bytes), every character in the host's character set, sent paced
// by the live port's COMn.char_delay, COMn.line_delay and COMn.echo_wait
// (at once without them). A paste while one is going out is added to it.
// When the host has asked for bracketed paste (xterm's ESC [ ? 2004 h) the
// text goes between ESC [ 200 ~ and ESC [ 201 ~, with any ESC [ 201 ~ of
// its own taken out.
void line_paste(const std::string& text);
// The same text as it goes on the line (for tests and the lead's wrapping).
std::string paste_bytes(const std::string& text);
// Each main-loop pass: sends what is due. The time the loop must wake for
// the next step, platform::kForever when nothing waits.
uint64_t paste_pass();
bool paste_active();
// Esc while a paste goes out stops it (what went stays sent).
void paste_stop();
