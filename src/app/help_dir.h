// Finding the directory that holds the help files.
#pragma once

#include <string>

// The current directory when it holds help.dat; else the drives A: to E: in
// turn (A: the user data directory, B: the installed data directory). Files
// found only in the installed directory are first copied into the user data
// directory, which then becomes the help directory. Returns "" when no drive
// has them, after printing the three-line notice.
std::string find_help_dir(const std::string& start_dir);
