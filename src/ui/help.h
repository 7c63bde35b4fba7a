// The help system: an index of topics read once from help.ndx and the topic
// texts read from help.dat each time one is shown, in two list windows.
#pragma once

#include <string>

#include "ui/help_file.h"

// Reads help.ndx from the help directory. 1 done; 0 (after "Help will not be
// available!") when it cannot be opened.
int help_init();

// Topic number of a title (compared exactly: case and blanks count), or -1.
int help_find(const char* title);

// Null or "": the index at its first topic. A title: the index positioned on
// that topic, or "No help available" when there is none.
void help_show(const char* title);

// A dialog's Help button: that topic's text at once ("No help available"
// when there is none; null or "": the index).
void help_show_topic(const char* title);

// Shows topic n (nothing when there is no such topic).
void help_topic(int n);

// Takes the two windows' positions from live().dialog_pos (run each time
// the setup record is applied).
void help_apply_setup();

int help_count();
const help_topic_entry* help_entry(int n);
// The file topic texts are read from (switched to another drive's copy by
// the index window when it cannot be opened).
const std::string& help_dat_path();

inline constexpr const char* kHelpUnavailable = "Help will not be available!";
inline constexpr const char* kHelpNone = "No help available";
inline constexpr const char* kHelpDiskA = "Please insert HELP disk in drive a:";
inline constexpr const char* kHelpDiskB = "Please insert HELP disk in drive b:";
inline constexpr int kHelpIndexLines = 11;
