#include "platform/screen.h"

namespace platform {

Screen& screen() {
    static Screen s;
    return s;
}

}  // namespace platform
