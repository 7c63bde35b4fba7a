// Only the kernel's termios2 here: <asm/termbits.h> and <termios.h> cannot
// be included together.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include "serial/tty_device.h"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace serial {

int tty_set_custom_rate(int fd, int baud) {
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    t.c_cflag |= BOTHER;
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    if (ioctl(fd, TCSETS2, &t) != 0) return 0;
    // What the driver made of it.
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return static_cast<int>(t.c_ospeed);
}

int tty_rate(int fd) {
    struct termios2 t;
    return ioctl(fd, TCGETS2, &t) == 0 ? static_cast<int>(t.c_ospeed) : 0;
}

}  // namespace serial
