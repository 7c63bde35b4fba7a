/*
 * Hands out the current context's Screen by reference, not a copy.
 */
#include "platform/screen.h"

#include "platform/context.h"

namespace platform {

Screen& screen() { return context().screen; }

}  // namespace platform
