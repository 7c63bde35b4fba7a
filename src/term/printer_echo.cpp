/*
 * Copies characters to the live printer port while echo is on, with the switch and the optional
 * check held in the terminal context.
 */
#include "term/printer_echo.h"

#include "platform/cp437.h"
#include "platform/printer.h"
#include "settings/views.h"
#include "term/context.h"

namespace {

int status_check(uint8_t) {
    uint8_t st = platform::printer_status(live_printer_port());
    return (st & (platform::kPrinterIoError | platform::kPrinterOutOfPaper)) ? 0 : 1;
}

PrinterEcho& echo() { return term::context().printer_echo; }

}  // namespace

bool prn_echo_enabled() { return echo().on; }
void prn_set_echo(bool on) { echo().on = on; }

void prn_set_echo_check(PrnEchoCheck check) { echo().check = check; }

void prn_echo_char(uint8_t c) {
    PrinterEcho& e = echo();
    if (!e.on) return;
    // The check runs once per character, before any byte is written, so a refused PC character
    // sends none of its UTF-8 bytes.
    if (!(e.check ? e.check : status_check)(c)) return;
    // A PC character beyond ASCII goes to the printer as UTF-8.
    char u[3];
    const int n = c < 128 ? (u[0] = static_cast<char>(c), 1) : platform::cp437_to_utf8(c, u);
    for (int i = 0; i < n; ++i) platform::printer_write(live_printer_port(), static_cast<uint8_t>(u[i]));
}
