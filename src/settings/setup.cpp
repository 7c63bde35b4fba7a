#include "settings/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"
#include "settings/context.h"
#include "settings/dirs.h"
#include "settings/emulation.h"

namespace {

// The live transmit time-out starts at 3 seconds; transfers raise it.
constexpr int16_t kDefaultTxTimeout = 3;

// Clears the whole field first, so nothing of an older, longer text stays behind the terminator.
// At most N - 1 characters are copied, so a longer text is cut but still terminated.
template <size_t N>
void set_text(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

std::string setup_path() { return path_join(dirs().help_dir, "kxsetup.dat"); }

}  // namespace

setup_block& setup_record() { return settings::context().record; }
setup_block& live() { return settings::context().live; }
SetupUiHooks& setup_ui_hooks() { return settings::context().hooks; }
void setup_set_main_screen_up(bool up) { settings::context().main_screen_up = up; }

void setup_apply() {
    // The live copy mirrors the record field for field; the one exception is
    // the transmit time-out, which is never taken from the file: the record's
    // field mirrors the live value instead.
    settings::Context& c = settings::context();
    // Must be picked before the struct copy below overwrites it. A live value of zero or less
    // gives way to 3, while a 15 set for a transfer survives the apply.
    int16_t tx = c.live.tx_timeout > 0 ? c.live.tx_timeout : kDefaultTxTimeout;
    c.live = c.record;
    c.live.tx_timeout = tx;
    c.record.tx_timeout = tx;
    // The boxes are stored apart from the live flow control fields. Each apply makes them agree
    // again; set_term_switch changes only the boxes.
    c.xon_xoff_box = c.record.xon_xoff != 0;
    c.rts_cts_box = c.record.rts_cts != 0;
    // Called last, so the hook sees the finished live values and boxes.
    if (c.hooks.applied) c.hooks.applied();
}

void setup_defaults() {
    setup_block& r = setup_record();
    r.printer_port = 0;
    r.com_port = 1;
    r.irq = 0;
    r.parity = 'N';
    r.local_echo = 0;
    r.cr_to_crlf = 0;
    r.line_wrap = 0;
    r.destructive_bs = 0;
    r.redial_on_busy = 1;
    r.autobaud = 1;
    r.stop_bits = 1;
    r.data_bits = 8;
    r.baud_code = 192;
    r.rts_cts = 0;
    r.xon_xoff = 0;
    r.tx_timeout = kDefaultTxTimeout;
    set_text(r.init_string, "AT&FW1&C1&D2S0=0S95=32");
    set_text(r.dial_prefix, "ATDT");
    set_text(r.hangup_string, "ATH");
    set_text(r.answer_string, "ATA");
    r.emulation = stored_emulation(Emulation::Tty);
    r.vt_mode = 1;
    r.vt_newline = 2;
    r.vt_underline_color = 4;
    r.vt_wraparound = 2;
    r.vt_tab_count = 9;
    for (int i = 0; i < 10; ++i) r.vt_tab_stops[i] = static_cast<int16_t>(i < 9 ? 9 + 8 * i : 0);
    r.vt102 = 0;
    set_text(r.answerback, "");
    set_text(r.net_compunet, "");
    set_text(r.net_genie, "");
    set_text(r.net_telenet, "");
    set_text(r.net_tymnet, "");
    set_text(r.cis_account, "");
    set_text(r.cis_password, "");
    r.cis_network = 0;
    set_text(r.dj_password, "");
    r.dj_network = 1;
    set_text(r.genie_user_id, "");
    set_text(r.genie_password, "");
    for (auto& m : r.macro_text) set_text(m, "");
    std::memset(r.macro_is_script, 0, sizeof r.macro_is_script);
    set_text(r.host_init_string, "ATS0=1V1X1&C1&D2");
    set_text(r.host_path, dirs().help_dir.c_str());
    set_text(r.host_password, "");
    set_text(r.host_cd_password, "");
    r.host_use_passwords = 0;
    r.host_allow_uploads = 1;
    r.host_lock_baud = 0;
    r.host_lock_baud_index = 0;
    std::memcpy(r.dialog_pos, kSetupDialogPos, sizeof kSetupDialogPos);
    setup_apply();
}

int setup_load() {
    // Anything but a regular file there (a FIFO, a device, a directory) is
    // a missing setup file. At most one record is read; a short file leaves
    // the tail as it was, a long one contributes its first 1690 bytes only.
    const std::optional<std::string> bytes = platform::read_regular_file(setup_path(), kSetupSize);
    if (!bytes) return 0;
    std::memcpy(&setup_record(), bytes->data(), bytes->size());
    settings::context().setup_repaired = setup_repair(setup_record()) > 0;
    setup_apply();
    return 1;
}

void setup_save() {
    settings::Context& c = settings::context();
    std::string path = setup_path();
    // setup_apply makes these two equal, but the live one can change between applies.
    c.record.tx_timeout = c.live.tx_timeout;
    // Goes round again only when the drive is not ready and the user answers the retry question
    // with 1; every other outcome returns.
    for (;;) {
        int check = drive_check(path);
        if (check == 0) {
            // Write to a temporary file and rename it over the old one, so a
            // failed write never leaves a truncated setup file behind.
            std::string tmp = path + ".tmp";
            // O_TRUNC discards the contents of a leftover temporary file. Mode 0600 limits a newly
            // created file to its owner.
            int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                struct stat old {};
                // The rename replaces the old file together with its mode, so its permission bits
                // are copied to the new one first.
                if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
                const auto* p = reinterpret_cast<const unsigned char*>(&c.record);
                size_t put = 0;
                while (put < kSetupSize) {
                    ssize_t n = write(fd, p + put, kSetupSize - put);
                    if (n <= 0) break;
                    put += static_cast<size_t>(n);
                }
                // The data is flushed before the rename, so the final name is not given to a file
                // whose contents may still be unwritten.
                bool ok = put == kSetupSize && fsync(fd) == 0;
                // close stands first in the expression so that the descriptor is released even
                // when the write failed.
                ok = close(fd) == 0 && ok;
                if (ok && rename(tmp.c_str(), path.c_str()) == 0) return;
                unlink(tmp.c_str());
            }
        }
        if (!c.main_screen_up) return;
        if (check == 1 && c.hooks.confirm_retry) {
            if (c.hooks.confirm_retry() == 1) continue;
            return;
        }
        if (c.hooks.error) c.hooks.error("Disk Write Protected");
        return;
    }
}
