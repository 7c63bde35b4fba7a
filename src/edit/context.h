// The editor and printing layer's part of the program context.
#pragma once

#include "script/context.h"
#include "ui/ui_state.h"

struct PrintState {
    KeptDialog error;  // the " Print Error " box
};

namespace edit {

class Context : public script::Context {
public:
    PrintState print;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace edit
