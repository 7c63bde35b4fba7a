// The setup block: every setting the user can save, stored byte for byte in
// kxsetup.dat, and the live copy the program works from.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "settings/emulation.h"
#include "settings/views.h"

static_assert(std::endian::native == std::endian::little,
              "the setup file is a raw little-endian record");

#pragma pack(push, 1)
struct setup_block {
    int16_t monitor_type;
    uint8_t printer_port;
    uint8_t color_fg;
    uint8_t color_bg;
    uint8_t color_hilite;
    int16_t com_port;
    int16_t irq;
    uint8_t parity;
    uint8_t local_echo;
    uint8_t cr_to_crlf;
    uint8_t line_wrap;
    uint8_t destructive_bs;
    uint8_t redial_on_busy;
    uint8_t autobaud;
    uint8_t reserved;
    int16_t stop_bits;
    int16_t data_bits;
    int16_t baud_code;
    int16_t rts_cts;
    int16_t xon_xoff;
    int16_t tx_timeout;
    char init_string[64];
    char dial_prefix[64];
    char hangup_string[64];
    char answer_string[64];
    int16_t emulation;  // an Emulation (settings/emulation.h)
    int16_t vt_mode;
    int16_t vt_newline;
    int16_t vt_underline_color;
    int16_t vt_wraparound;
    int16_t vt_tab_count;
    int16_t vt_tab_stops[10];
    int16_t vt102;
    char answerback[21];
    char net_compunet[41];
    char net_genie[41];
    char net_telenet[41];
    char net_tymnet[41];
    char cis_account[21];
    char cis_password[22];
    int16_t cis_network;
    char dj_password[22];
    int16_t dj_network;
    char genie_user_id[21];
    char genie_password[21];
    char macro_text[10][81];
    uint8_t macro_is_script[10];
    char host_init_string[81];
    char host_path[81];
    char host_password[11];
    char host_cd_password[11];
    uint8_t host_use_passwords;
    uint8_t host_allow_uploads;
    int16_t host_lock_baud;
    int16_t host_lock_baud_index;
    int16_t dialog_pos[16][2];  // (row, column) of each remembered dialog
};
#pragma pack(pop)

inline constexpr size_t kSetupSize = 1690;
static_assert(sizeof(setup_block) == kSetupSize);
static_assert(offsetof(setup_block, printer_port) == 2);
static_assert(offsetof(setup_block, color_fg) == 3);
static_assert(offsetof(setup_block, color_bg) == 4);
static_assert(offsetof(setup_block, color_hilite) == 5);
static_assert(offsetof(setup_block, com_port) == 6);
static_assert(offsetof(setup_block, irq) == 8);
static_assert(offsetof(setup_block, parity) == 10);
static_assert(offsetof(setup_block, local_echo) == 11);
static_assert(offsetof(setup_block, cr_to_crlf) == 12);
static_assert(offsetof(setup_block, line_wrap) == 13);
static_assert(offsetof(setup_block, destructive_bs) == 14);
static_assert(offsetof(setup_block, redial_on_busy) == 15);
static_assert(offsetof(setup_block, autobaud) == 16);
static_assert(offsetof(setup_block, reserved) == 17);
static_assert(offsetof(setup_block, stop_bits) == 18);
static_assert(offsetof(setup_block, data_bits) == 20);
static_assert(offsetof(setup_block, baud_code) == 22);
static_assert(offsetof(setup_block, rts_cts) == 24);
static_assert(offsetof(setup_block, xon_xoff) == 26);
static_assert(offsetof(setup_block, tx_timeout) == 28);
static_assert(offsetof(setup_block, init_string) == 30);
static_assert(offsetof(setup_block, dial_prefix) == 94);
static_assert(offsetof(setup_block, hangup_string) == 158);
static_assert(offsetof(setup_block, answer_string) == 222);
static_assert(offsetof(setup_block, emulation) == 286);
static_assert(offsetof(setup_block, vt_mode) == 288);
static_assert(offsetof(setup_block, vt_newline) == 290);
static_assert(offsetof(setup_block, vt_underline_color) == 292);
static_assert(offsetof(setup_block, vt_wraparound) == 294);
static_assert(offsetof(setup_block, vt_tab_count) == 296);
static_assert(offsetof(setup_block, vt_tab_stops) == 298);
static_assert(offsetof(setup_block, vt102) == 318);
static_assert(offsetof(setup_block, answerback) == 320);
static_assert(offsetof(setup_block, net_compunet) == 341);
static_assert(offsetof(setup_block, net_genie) == 382);
static_assert(offsetof(setup_block, net_telenet) == 423);
static_assert(offsetof(setup_block, net_tymnet) == 464);
static_assert(offsetof(setup_block, cis_account) == 505);
static_assert(offsetof(setup_block, cis_password) == 526);
static_assert(offsetof(setup_block, cis_network) == 548);
static_assert(offsetof(setup_block, dj_password) == 550);
static_assert(offsetof(setup_block, dj_network) == 572);
static_assert(offsetof(setup_block, genie_user_id) == 574);
static_assert(offsetof(setup_block, genie_password) == 595);
static_assert(offsetof(setup_block, macro_text) == 616);
static_assert(offsetof(setup_block, macro_is_script) == 1426);
static_assert(offsetof(setup_block, host_init_string) == 1436);
static_assert(offsetof(setup_block, host_path) == 1517);
static_assert(offsetof(setup_block, host_password) == 1598);
static_assert(offsetof(setup_block, host_cd_password) == 1609);
static_assert(offsetof(setup_block, host_use_passwords) == 1620);
static_assert(offsetof(setup_block, host_allow_uploads) == 1621);
static_assert(offsetof(setup_block, host_lock_baud) == 1622);
static_assert(offsetof(setup_block, host_lock_baud_index) == 1624);
static_assert(offsetof(setup_block, dialog_pos) == 1626);


// The record as read from and written to the file.
setup_block& setup_record();
// The live settings: what the program and its dialogs use. Same layout as the
// record; tx_timeout here is the live transmit time-out (3, 15 during transfers).
setup_block& live();

// Fixed positions of the sixteen remembered dialogs, in record order.
inline constexpr int16_t kSetupDialogPos[kPosCount][2] = {
    {5, 20}, {5, 20}, {2, 10}, {2, 18}, {3, 9}, {6, 18}, {6, 14}, {2, 9},
    {2, 12}, {3, 14}, {2, 20}, {2, 0},  {2, 8}, {5, 5},  {3, 5}, {1, 3},
};

// 1 read, 0 could not be opened. Fields outside their range are put back
// to their defaults (setup_repair) before the record is applied.
int setup_load();
// Puts every field outside its range back to its default and terminates
// text fields that fill their width; the number of fields changed. The
// reserved byte, tx_timeout and the bytes after a text's terminator are
// left as they are.
int setup_repair(setup_block& r);
// The last setup_load changed the file's values.
bool setup_was_repaired();
void setup_save();
void setup_defaults();  // first-run defaults (not monitor type or colours), then apply
void setup_apply();     // record -> live settings
// Set once the main screen is up: save failures are reported only after that.
void setup_set_main_screen_up(bool up);

// How a save asks and reports, and who hears that a record was applied: the
// program installs its message boxes and dialogs (until then failures are
// silent).
struct SetupUiHooks {
    int (*confirm_retry)() = nullptr;          // "Drive Not Ready, Retry?" -> 1 Ok
    void (*error)(const char* text) = nullptr; // "Disk Write Protected"
    void (*applied)() = nullptr;               // dialogs refresh from live values
};
SetupUiHooks& setup_ui_hooks();
