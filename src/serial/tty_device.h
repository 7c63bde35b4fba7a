// A serial device or pty by path: raw termios with the line parameters,
// the modem lines through TIOCMGET/TIOCMSET, break, and an exclusive open
// (flock plus TIOCEXCL) so a second copy of the program gets result 3.
#pragma once

#include <memory>
#include <string>

#include "serial/device.h"

namespace serial {

std::unique_ptr<Device> make_tty_device(const std::string& path);

// Sets a rate that termios has no constant for (termios2 BOTHER). The rate
// the driver then has (it may round to what its clock divides to), 0 when
// it refuses the call. In its own file: its header clashes with
// <termios.h>.
int tty_set_custom_rate(int fd, int baud);
// The output rate the device has now (termios2), 0 when it cannot tell.
int tty_rate(int fd);
// Whether a rate the driver has is the one asked for, within what a UART
// tolerates (2%).
constexpr bool rate_close_enough(int asked, int got) {
    return got > 0 && (got > asked ? got - asked : asked - got) * 50 <= asked;
}

// The process holding the lock an open of the device at path takes (the
// flock, as /proc/locks tells), without opening it; 0 when none is known.
long tty_lock_holder(const std::string& path);

}  // namespace serial
