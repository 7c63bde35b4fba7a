// The configuration dialogs' part of the program context: the dialogs
// built once and kept (they remember their last choices).
#pragma once

#include "ui/context.h"
#include "ui/ui_state.h"

// The colours Color Setup works on before they become live (foreground
// and background 0..7, highlight 0..15); Hardware Setup's Color takes them.
struct ColorCandidates {
    int fg = 1, bg = 7, hilite = 7;
};

namespace config {

class Context : public ui::Context {
public:
    KeptDialog line_settings;
    KeptDialog modem_setup;
    KeptDialog terminal_options;
    KeptDialog vt_setup;
    KeptDialog color_setup;
    ColorCandidates color_candidates;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace config
