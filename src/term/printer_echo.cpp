#include "term/printer_echo.h"

#include "core/setup.h"
#include "platform/printer.h"

bool prn_echo = false;

namespace {

int status_check(uint8_t) {
    uint8_t st = platform::printer_status(live().printer_port);
    return (st & (platform::kPrinterIoError | platform::kPrinterOutOfPaper)) ? 0 : 1;
}

PrnEchoCheck echo_check = status_check;

}  // namespace

void prn_set_echo_check(PrnEchoCheck check) {
    echo_check = check ? check : status_check;
}

void prn_echo_char(uint8_t c) {
    if (!prn_echo) return;
    if (echo_check(c)) platform::printer_write(live().printer_port, c);
}
