// Program entry: start-up, the main loop and shutdown.
#pragma once

int korvex_main(int argc, char** argv);
[[noreturn]] void shutdown();
