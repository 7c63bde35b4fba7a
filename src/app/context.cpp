#include "app/context.h"

MainState& main_state() { return app::context().main; }
