// The main loop's state, for test programs that do not link the main loop.
// Weak, so the program's own definition wins wherever it is linked.
#include "core/main_state.h"

__attribute__((weak)) MainState& main_state() {
    static MainState s;
    return s;
}
