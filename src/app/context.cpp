#include "app/context.h"

// The menu tree is freed while everything below it is still there.
app::Context::~Context() {
    if (menus.bar) menu_bar_free(menus.bar);
}

MainState& main_state() { return app::context().main; }
