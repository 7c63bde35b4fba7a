/*
 * The entry point returns 0 at once; shutdown exits with status 0.
 */
#include "core/startup.h"

#include <cstdlib>

int korvex_main(int, char**) { return 0; }
void shutdown() { std::exit(0); }
void main_receive_pass() {}
