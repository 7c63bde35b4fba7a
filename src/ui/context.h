// The user-interface layer's part of the program context.
#pragma once

#include "term/context.h"
#include "term/linebuf.h"
#include "ui/attrs.h"
#include "ui/menu.h"
#include "ui/fsel_state.h"
#include "ui/menu_internal.h"
#include "ui/ui_state.h"

namespace ui {

class Context : public term::Context {
public:
    int lb_top = kLbTopMax;  // the line buffer viewer's first row
    bool lb_times = false;   // the viewer shows each line's time (T)
    MenuLatch menu_latch;
    MenuSystem menus;
    DisplayAttrs attrs;
    // Declared first among the windows' users: freed last.
    WindowKit kit;
    DlgState dlg;
    HelpState help;
    MsgState msg;
    FselState fsel;
    FselDialogs fsel_dialogs;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace ui
