// The editor and printing layer's part of the program context.
#pragma once

#include "host/context.h"
#include "ui/ui_state.h"

struct PrintState {
    KeptDialog error;  // the " Print Error " box
};

namespace edit {

class Context : public host::Context {
public:
    PrintState print;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace edit
