/*
 * Hands the command line to korvex_main and returns its result.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return korvex_main(argc, argv); }
