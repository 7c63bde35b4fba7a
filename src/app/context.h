// The program's context: the top of the chain of layer contexts, with what
// only the program's own top layer keeps (start-up flags, the menu tree,
// the terminal window).
#pragma once

#include "app/automation.h"
#include "app/line_watch.h"
#include "app/main_state.h"
#include "app/menu_tree.h"
#include "edit/context.h"
#include "ui/wn.h"

namespace app {

class Context : public edit::Context {
public:
    Context() = default;
    ~Context() override;
    MainState main;
    LineWatch line_watch;
    MenuTree menus;
    wn_window* terminal_window = nullptr;
    AutoState automation;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace app
