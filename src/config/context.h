// The configuration dialogs' part of the program context: the dialogs
// built once and kept (they remember their last choices).
#pragma once

#include "ui/context.h"
#include "ui/ui_state.h"

namespace config {

class Context : public ui::Context {
public:
    KeptDialog line_settings;
    KeptDialog modem_setup;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace config
