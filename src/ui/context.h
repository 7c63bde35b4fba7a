// The user-interface layer's part of the program context.
#pragma once

#include "term/context.h"
#include "term/linebuf.h"
#include "ui/menu.h"

namespace ui {

class Context : public term::Context {
public:
    int lb_top = kLbTopMax;  // the line buffer viewer's first row
    MenuLatch menu_latch;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace ui
