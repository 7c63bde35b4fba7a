// Range checks of a loaded setup record: a damaged or hand-edited file must
// never hand a dialog, the port or a table a value it cannot hold.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "settings/context.h"
#include "settings/emulation.h"
#include "settings/setup.h"

namespace {

// Counts the fields it puts back, so the caller can say the file was repaired.
class Repair {
public:
    int count() const { return count_; }

    template <typename T>
    void range(T& field, int lo, int hi, int fallback) {
        if (field < lo || field > hi) put(field, fallback);
    }
    template <typename T>
    void one_of(T& field, std::initializer_list<int> allowed, int fallback) {
        if (std::find(allowed.begin(), allowed.end(), static_cast<int>(field)) == allowed.end())
            put(field, fallback);
    }
    template <typename T>
    void flag(T& field, int fallback) { range(field, 0, 1, fallback); }
    // A text field holds its terminator within its width.
    template <size_t N>
    void text(char (&field)[N]) {
        if (std::memchr(field, 0, N) != nullptr) return;
        field[N - 1] = '\0';
        ++count_;
    }
    template <typename T>
    void put(T& field, int value) {
        field = static_cast<T>(value);
        ++count_;
    }
    int count_ = 0;
};

// Tab stops: at most ten columns 2..80, strictly ascending.
bool tab_stops_valid(const setup_block& r) {
    if (r.vt_tab_count < 0 || r.vt_tab_count > 10) return false;
    int last = 1;
    for (int i = 0; i < r.vt_tab_count; ++i) {
        int col = r.vt_tab_stops[i];
        if (col <= last || col > 80) return false;
        last = col;
    }
    return true;
}

}  // namespace

int setup_repair(setup_block& r) {
    Repair f;
    f.range(r.monitor_type, 0, 4, 2);
    // Colours follow the monitor: a colour screen takes 1, 7, 7, a
    // monochrome or LCD one 0, 7, 0 (the answers of the first-run question).
    const bool colour = r.monitor_type <= 2;
    f.range(r.color_fg, 0, 7, colour ? 1 : 0);
    f.range(r.color_bg, 0, 7, 7);
    f.range(r.color_hilite, 0, 15, colour ? 7 : 0);
    f.range(r.printer_port, 0, 2, 0);
    f.range(r.com_port, 1, 4, 1);
    f.one_of(r.irq, {0, 2, 3, 4, 5, 6, 7}, 0);
    f.one_of(r.parity, {'N', 'O', 'E'}, 'N');
    f.flag(r.local_echo, 0);
    f.flag(r.cr_to_crlf, 0);
    f.flag(r.line_wrap, 0);
    f.flag(r.destructive_bs, 0);
    f.flag(r.redial_on_busy, 1);
    f.flag(r.autobaud, 1);
    f.one_of(r.stop_bits, {1, 2}, 1);
    f.one_of(r.data_bits, {7, 8}, 8);
    f.one_of(r.baud_code, {3, 12, 24, 48, 96, 192, 384, 576, 1152}, 192);
    f.flag(r.rts_cts, 0);
    f.flag(r.xon_xoff, 0);
    // tx_timeout is never read from the file (setup_apply overwrites it).
    f.text(r.init_string);
    f.text(r.dial_prefix);
    f.text(r.hangup_string);
    f.text(r.answer_string);
    f.range(r.emulation, stored_emulation(Emulation::Ansi), stored_emulation(Emulation::Xterm),
            stored_emulation(Emulation::Tty));
    f.one_of(r.vt_mode, {1, 2}, 1);
    f.one_of(r.vt_newline, {1, 2}, 2);
    f.range(r.vt_underline_color, 0, 15, 4);
    f.one_of(r.vt_wraparound, {1, 2}, 2);
    if (!tab_stops_valid(r)) {
        f.put(r.vt_tab_count, 9);
        for (int i = 0; i < 10; ++i) r.vt_tab_stops[i] = static_cast<int16_t>(i < 9 ? 9 + 8 * i : 0);
    }
    f.flag(r.vt102, 0);
    f.text(r.answerback);
    f.text(r.net_compunet);
    f.text(r.net_genie);
    f.text(r.net_telenet);
    f.text(r.net_tymnet);
    f.text(r.cis_account);
    f.text(r.cis_password);
    f.range(r.cis_network, 0, 2, 0);
    f.text(r.dj_password);
    f.range(r.dj_network, 1, 2, 1);
    f.text(r.genie_user_id);
    f.text(r.genie_password);
    for (auto& m : r.macro_text) f.text(m);
    for (auto& s : r.macro_is_script) f.flag(s, 0);
    f.text(r.host_init_string);
    f.text(r.host_path);
    f.text(r.host_password);
    f.text(r.host_cd_password);
    f.flag(r.host_use_passwords, 0);
    f.flag(r.host_allow_uploads, 1);
    f.one_of(r.host_lock_baud, {0, 3, 12, 24, 48, 96, 192, 384, 576, 1152}, 0);
    f.range(r.host_lock_baud_index, 0, 9, 0);
    // A remembered dialog opens inside the 80 by 25 screen.
    for (int i = 0; i < kPosCount; ++i) {
        f.range(r.dialog_pos[i][0], 0, 24, kSetupDialogPos[i][0]);
        f.range(r.dialog_pos[i][1], 0, 79, kSetupDialogPos[i][1]);
    }
    return f.count();
}

bool setup_was_repaired() { return settings::context().setup_repaired; }
