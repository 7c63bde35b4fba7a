// --headless: the program without the full screen. No curses and no
// screen size needed; the line is opened as the live port, the emulation
// still runs on the cell screen nobody sees (so the host's queries get
// their replies), what the line receives goes to standard output in the
// locale's character set, standard input (when it is not a terminal) is
// sent on the line, a script's messages and the program's notices go to
// standard error. A transfer from the shell runs alone and ends the run.
#pragma once

struct Switches;

// Start-up from the console on (the command line, the directories and
// korvex.conf are done); returns the exit status: a transfer's, a script's
// with --exit, 3 when the line cannot be opened, else 0 once the line has
// closed (or standard output has gone, with no script running).
int headless_main(const Switches& sw);
