#include "settings/views.h"

#include "settings/context.h"
#include "settings/setup.h"

// The enum value indexes the sixteen stored pairs directly, so it must be below kPosCount.
ScreenPos remembered_pos(DialogPos which) {
    const setup_block& l = live();
    return {l.dialog_pos[which][0], l.dialog_pos[which][1]};
}

DisplayView display_view() {
    const setup_block& l = live();
    return {l.monitor_type, l.color_fg, l.color_bg, l.color_hilite};
}

int live_monitor_type() { return live().monitor_type; }
int live_printer_port() { return live().printer_port; }
Emulation live_emulation() { return emulation_of(live().emulation); }

LineView line_view() {
    const setup_block& l = live();
    return {l.com_port, static_cast<char>(l.parity), l.stop_bits, l.data_bits, l.baud_code,
            l.rts_cts,  l.xon_xoff, l.tx_timeout, l.irq, emulation_of(l.emulation)};
}

void set_line_format(char parity, int data_bits, int stop_bits) {
    setup_block& l = live();
    l.parity = static_cast<uint8_t>(parity);
    l.data_bits = static_cast<int16_t>(data_bits);
    l.stop_bits = static_cast<int16_t>(stop_bits);
}

namespace {

// Where each switch lives: six are the live copy's own bytes; the two flow
// control boxes are apart from the flow control the port was given.
uint8_t* switch_byte(TermSwitch s) {
    settings::Context& c = settings::context();
    setup_block& l = c.live;
    switch (s) {
        case TermSwitch::LocalEcho: return &l.local_echo;
        case TermSwitch::CrToCrLf: return &l.cr_to_crlf;
        case TermSwitch::XonXoff: return &c.xon_xoff_box;
        case TermSwitch::LineWrap: return &l.line_wrap;
        case TermSwitch::RtsCts: return &c.rts_cts_box;
        case TermSwitch::DestructiveBs: return &l.destructive_bs;
        case TermSwitch::RedialOnBusy: return &l.redial_on_busy;
        case TermSwitch::Autobaud: return &l.autobaud;
    }
    // Reached only for a value outside the enum; term_switch then answers false and
    // set_term_switch does nothing.
    return nullptr;
}

}  // namespace

bool term_switch(TermSwitch s) {
    const uint8_t* b = switch_byte(s);
    return b && *b != 0;
}

void set_term_switch(TermSwitch s, bool on) {
    if (uint8_t* b = switch_byte(s)) *b = on ? 1 : 0;
}

bool backspace_sends_del() { return settings::context().backspace_del; }
void set_backspace_sends_del(bool on) { settings::context().backspace_del = on; }

namespace {

// Stops at the terminator or after N - 1 characters, whichever comes first, so the scan stays
// inside the field.
template <size_t N>
std::string field_text(const char (&f)[N]) {
    size_t n = 0;
    while (n < N - 1 && f[n]) ++n;
    return std::string(f, n);
}

}  // namespace

DialView dial_view() {
    const setup_block& l = live();
    return {field_text(l.init_string), field_text(l.dial_prefix), field_text(l.hangup_string),
            field_text(l.answer_string), term_switch(TermSwitch::RedialOnBusy),
            term_switch(TermSwitch::Autobaud)};
}

void set_line_speed(int baud_code) { live().baud_code = static_cast<int16_t>(baud_code); }

void set_live_emulation(Emulation emulation) {
    setup_block& l = live();
    l.emulation = stored_emulation(emulation);
    if (is_vt1xx(emulation)) l.vt102 = emulation == Emulation::Vt102 ? 1 : 0;
}
