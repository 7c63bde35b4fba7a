// The about box and its quick help panel.
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "serial/port_list.h"
#include "serial/port_map.h"
#include "settings/views.h"
#include "ui/dlg_internal.h"
#include "ui/dlg_runner.h"
#include "ui/context.h"
#include "ui/help.h"
#include "ui/msg.h"

namespace {

int len_of(const char* s) { return static_cast<int>(std::strlen(s)); }

bool lcd() { return live_monitor_type() == kMonitorLcd; }

// A colour monitor on an adapter other than VGA or EGA reads as CGA. An unknown monitor type gives
// one blank, so the result can be drawn without a check.
const char* display_line() {
    switch (live_monitor_type()) {
        case kMonitorColor:
            if (ui::context().msg.adapter == Adapter::Vga) return " VGA in Color/Graphics mode";
            if (ui::context().msg.adapter == Adapter::Ega) return " EGA in Color/Graphics mode";
            return " CGA in Color/Graphics mode";
        case kMonitorMono:
            return ui::context().msg.adapter == Adapter::Hercules ? "Hercules monitor" : "Monochrome monitor";
        case kMonitorLcd: return "LCD display";
        default: return " ";
    }
}

// MemAvailable from the kernel, else free RAM.
uint64_t available_memory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    // Each pass takes a name, a number and a unit. A line without a unit puts the triples out of
    // step, and the next number then fails to parse and ends the loop; MemAvailable stands near
    // the top, before such lines.
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:") return kb * 1024;
    struct sysinfo si {};
    // freeram counts units of mem_unit bytes; the cast comes first so that the product is worked
    // out in 64 bits.
    if (sysinfo(&si) == 0) return static_cast<uint64_t>(si.freeram) * si.mem_unit;
    return 0;
}

}  // namespace

void set_display_adapter(Adapter a) { ui::context().msg.adapter = a; }
Adapter display_adapter() { return ui::context().msg.adapter; }

// The smaller of the available memory and the soft address-space limit: 8 GiB available under a 2
// GiB limit gives 2 GiB. What the process already maps is not taken off the limit.
uint64_t dos_free_bytes() {
    uint64_t avail = available_memory();
    struct rlimit rl {};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        avail = std::min<uint64_t>(avail, rl.rlim_cur);
    return avail;
}

// The window is left open for the caller to close with wn_close(); null means the popup did not
// open and nothing was drawn.
wn_window* quick_help() {
    uint8_t text = lcd() ? attr_normal() : 2;
    MouseOff off;
    wn_window* w = wn_popup(0, 1, 51, 27, 22, text, attr_normal());
    if (!w) return nullptr;
    // Half the length is taken off column 13: "Quick Help", 10 characters, starts at column 8.
    auto centre = [&](int row, const char* s) { wn_putsa(w, row, 13 - len_of(s) / 2, s, text); };
    // A null key leaves the left column alone, so the text carries on from the row above.
    auto line = [&](int row, const char* key, const char* what) {
        if (key) wn_putsa(w, row, 1, key, text);
        if (what) wn_putsa(w, row, 9, what, text);
    };
    centre(1, "Quick Help");
    line(3, "ALT-H -", "Help");
    line(4, "ALT   -", "Activate Menu Bar");
    line(5, "\x1b \x1a   -", "Select Menu Bar");
    line(6, nullptr, "Option");
    line(7, "\x18 \x19   -", "Select Menu bar");
    line(8, nullptr, "Function");
    line(9, "\x11\xc4\xc4\xd9  -", "Accept Hi-lighted");
    line(10, nullptr, "Item");
    line(11, "TAB   -", "Hi-light Next Item");
    line(12, "SPACE -", "Select/Unselect");
    line(13, nullptr, "Check Box");
    centre(16, platform::console().mouse().present ? "Mouse found in system"
                                                   : "No mouse found in system");
    centre(17, display_line());
    // A 64-bit number has at most 20 digits, which with the text and the closing zero takes 37
    // bytes.
    char mem[48];
    std::snprintf(mem, sizeof mem, "%llu bytes available",
                  static_cast<unsigned long long>(dos_free_bytes()));
    centre(18, mem);
    return w;
}

void about_box() {
    // Has to equal the number given to the Help button below, as the dialog's result is compared
    // with it.
    constexpr int kHelp = 1;
    constexpr size_t kPortTextMax = 43;  // inside the frame, from column 4
    uint8_t product = lcd() ? attr_normal() : 116;
    dlg_dialog* d = dlg_create(false, true);
    dlg_add_button(d, 16, 15, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 16, 25, " Help ", 1, 'H', false);
    // Shared by the two callbacks: draw sets it and closing closes it. It stays null if the panel
    // does not open, hence the test there.
    wn_window* help = nullptr;
    DlgSpec s;
    s.width = 49;
    s.height = 22;
    s.row = 1;
    s.col = 0;
    // The callbacks hold this function's locals by reference, so the dialog has to run to its end
    // before the function returns.
    s.draw = [&](wn_window* w) {
        auto centre = [&](int row, const char* text, uint8_t a) {
            wn_putsa(w, row, 24 - len_of(text) / 2, text, a);
        };
        centre(1, "Korvex (tm)", product);
        const std::string version = std::string("Version ") + kVersion;
        centre(3, version.c_str(), attr_normal());
        centre(5, "Korvex Communications", attr_normal());
        centre(6, "A full-screen terminal for", attr_normal());
        centre(7, "serial lines, modems and hosts", attr_normal());
        centre(9, "ANSI, VT100, VT52, VT102; Xmodem to B+", attr_normal());
        // What each COM port is (a device, a connection, the built-in modem).
        for (int port = 1; port <= 4; ++port) {
            const std::string spec = com_port_spec(port);
            std::string text = "COM" + std::to_string(port) + ": " + spec;
            // A device: its driver, and a process other than this one that holds it.
            if (!spec.empty() && spec[0] == '/') {
                const serial::SerialDeviceInfo info = serial::serial_device_info(spec);
                if (!info.driver.empty()) text += " (" + info.driver + ")";
                // This process is left out, so a port the program itself holds is not shown as in
                // use.
                if (info.holder > 0 && info.holder != getpid()) text += " in use by " + std::to_string(info.holder);
            }
            // A text of 50 characters keeps its first 40 and gains three dots, 43 in all.
            if (text.size() > kPortTextMax) text = text.substr(0, kPortTextMax - 3) + "...";
            wn_putsa(w, 10 + port, 4, text.c_str(), attr_normal());
        }
        centre(20, "Press Enter to Continue", attr_normal());
        help = quick_help();  // beside the box
    };
    s.closing = [&](wn_window*) {
        if (help) wn_close(help);
    };
    int r = dlg_run_dialog(d, s);
    dlg_free(d);
    if (r == kHelp) help_show_topic("ABC's of Korvex");
}
