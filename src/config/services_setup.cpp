// Network Numbers and Account Information: what the online-service log-ons
// dial and type.
#include <cstdio>
#include <cstring>

#include "config/cfg_keys_services.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/dlg_runner.h"
#include "ui/wn.h"

namespace {

// Runs two dialogs, one for network phone numbers and one for service accounts, built on opening
// and freed on closing. Both follow the same path: the controls are filled from the live block, a
// take function copies them back on Ok or Save, and Save goes on to copy the live fields into the
// setup record and have it written. Cancel and Esc copy nothing, but values taken by an earlier
// Save stay live. The dialog's position is put in the live block however it was closed.
template <size_t N>
void set_text(char (&dst)[N], const char* src) {
    // A text that does not fit is cut to N - 1 characters and terminated; null becomes an empty
    // string.
    std::snprintf(dst, N, "%s", src ? src : "");
}

// Both arrays must have the same size or the call does not compile, so the whole field can be
// copied, terminator included.
template <size_t N>
void copy_field(char (&dst)[N], const char (&src)[N]) {
    std::memcpy(dst, src, N);
}

// A frame around an edit field of that width.
void frame(wn_window* w, int row, int col, int width) {
    // The frame leaves one free column after the field: for the edit at row 3, column 12, width
    // 10, it spans rows 2 to 4 and columns 11 to 23, while the text ends at 21.
    dlg_box(w, row - 1, col - 1, row + 1, col + width + 1, false, attr_normal());
}

void at_remembered(dlg_dialog* d, DialogPos which) {
    const ScreenPos p = remembered_pos(which);
    d->row = p.row;
    d->col = p.col;
}

// Shared by Cancel and Esc in both dialogs; it leaves the live block alone.
auto close = [](wn_window*, int) { return DlgNext::Close; };

// Network Numbers.
constexpr int kNetOk = 4, kNetSave = 5, kNetCancel = 6, kNetHelp = 7;

// The numbers 0 to 3 are the order in which cfg_network_numbers adds its fields, so its numbers
// array has to list them in the same order.
void take_numbers(dlg_dialog* d) {
    setup_block& l = live();
    set_text(l.net_compunet, dlg_edit_text(d, 0));
    set_text(l.net_genie, dlg_edit_text(d, 1));
    set_text(l.net_telenet, dlg_edit_text(d, 2));
    set_text(l.net_tymnet, dlg_edit_text(d, 3));
}

void save_numbers() {
    // The source is the live block, so take_numbers must have run for the edits to be saved.
    const setup_block& l = live();
    setup_block& rec = setup_record();
    copy_field(rec.net_compunet, l.net_compunet);
    copy_field(rec.net_genie, l.net_genie);
    copy_field(rec.net_telenet, l.net_telenet);
    copy_field(rec.net_tymnet, l.net_tymnet);
    setup_save();
}

// Account Information.
constexpr int kCisAccount = 0, kCisPassword = 1, kCisNetwork = 2, kDjPassword = 3, kDjNetwork = 4;
constexpr int kGenieUser = 5, kGeniePassword = 6, kAcctOk = 7, kAcctSave = 8, kAcctCancel = 9, kAcctHelp = 10;

struct EditAt {
    int row, col, width;
};
// Repeats the row, column and width of the dlg_add_edit calls in cfg_account_info. Moving a field
// means changing both places, or its frame stays behind.
constexpr EditAt kAccountEdits[] = {{3, 12, 10}, {3, 37, 13}, {8, 28, 10}, {13, 28, 10}, {13, 53, 10}};

void draw_account_texts(wn_window* w) {
    wn_putsa(w, 1, 1, "Compuserve:", attr_hot());
    wn_putsa(w, 6, 1, "Dow Jones:", attr_hot());
    wn_putsa(w, 11, 1, "GEnie:", attr_hot());
    wn_putsa(w, 3, 2, "Account:", attr_normal());
    wn_putsa(w, 3, 26, "Password:", attr_normal());
    wn_putsa(w, 3, 54, "Network:", attr_normal());
    wn_putsa(w, 8, 17, "Password:", attr_normal());
    wn_putsa(w, 8, 42, "Network:", attr_normal());
    wn_putsa(w, 13, 17, "User ID:", attr_normal());
    wn_putsa(w, 13, 42, "Password:", attr_normal());
    for (const EditAt& e : kAccountEdits) frame(w, e.row, e.col, e.width);
}

void take_account(dlg_dialog* d) {
    setup_block& l = live();
    set_text(l.cis_account, dlg_edit_text(d, kCisAccount));
    set_text(l.cis_password, dlg_edit_text(d, kCisPassword));
    // Stored as the item's index, 0 to 2, unlike the Dow Jones network below.
    l.cis_network = static_cast<int16_t>(dlg_radio_selected(d, kCisNetwork));
    set_text(l.dj_password, dlg_edit_text(d, kDjPassword));
    // Stored counting from 1: Telenet is 1 and Tymnet is 2.
    l.dj_network = static_cast<int16_t>(dlg_radio_selected(d, kDjNetwork) + 1);
    set_text(l.genie_user_id, dlg_edit_text(d, kGenieUser));
    set_text(l.genie_password, dlg_edit_text(d, kGeniePassword));
}

void save_account() {
    const setup_block& l = live();
    setup_block& rec = setup_record();
    copy_field(rec.cis_account, l.cis_account);
    copy_field(rec.cis_password, l.cis_password);
    rec.cis_network = l.cis_network;
    copy_field(rec.dj_password, l.dj_password);
    rec.dj_network = l.dj_network;
    copy_field(rec.genie_user_id, l.genie_user_id);
    copy_field(rec.genie_password, l.genie_password);
    setup_save();
}

}  // namespace

// Changes the live block alone; the record is not touched and nothing is written here. The dialog
// must still exist, so callers free it afterwards.
void cfg_remember_pos(const dlg_dialog* d, DialogPos which) {
    live().dialog_pos[which][0] = d->row;
    live().dialog_pos[which][1] = d->col;
}

void cfg_network_numbers() {
    const setup_block& l = live();
    dlg_dialog* d = dlg_create(true, true);
    const char* numbers[] = {l.net_compunet, l.net_genie, l.net_telenet, l.net_tymnet};
    for (int i = 0; i < 4; ++i) {
        // The field takes up to 40 characters and shows 20 of them.
        dlg_add_edit(d, 1 + 3 * i, 14, "", 40, 20);
        dlg_edit_set(d, i, numbers[i]);
    }
    dlg_add_button(d, 13, 1, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 13, 10, " Save ", 1, 'S', false);
    dlg_add_button(d, 13, 19, "Cancel", 0, 'C', false);
    dlg_add_button(d, 13, 28, " Help ", 1, 'H', false);
    at_remembered(d, kPosNetworkNumbers);
    DlgSpec s;
    s.width = 38;
    s.height = 16;
    s.fit = true;
    s.title = " Network Numbers ";
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "Compunet:", attr_normal());
        wn_putsa(w, 4, 1, "GEnie net:", attr_normal());
        wn_putsa(w, 7, 1, "Telenet:", attr_normal());
        wn_putsa(w, 10, 1, "Tymnet:", attr_normal());
        for (int i = 0; i < 4; ++i) dlg_box(w, 3 * i, 13, 3 * i + 2, 35, false, attr_normal());
    };
    s.help = kNetHelp;
    s.help_topic = "Network Numbers";
    s.actions = {
        {kNetCancel, close},
        {kDlgEsc, close},
        {kNetSave, [d](wn_window*, int) {
             // Order matters: the fields must be live before save_numbers copies the live block
             // into the record.
             take_numbers(d);
             save_numbers();
             d->focus = kNetOk;
             return DlgNext::Stay;
         }},
    };
    // Ok and other results without an action of their own end here: the numbers become live, but
    // the record keeps its old ones.
    s.otherwise = [d](wn_window*, int) {
        take_numbers(d);
        return DlgNext::Close;
    };
    dlg_run_dialog(d, s);
    cfg_remember_pos(d, kPosNetworkNumbers);
    dlg_free(d);
}

void cfg_account_info() {
    const setup_block& l = live();
    dlg_dialog* d = dlg_create(true, true);
    // The order of adding gives the control numbers, and a radio group takes one number for all
    // its items: the Compuserve group is 2, so the Dow Jones password is 3. The fill calls below
    // and take_account rely on this.
    dlg_add_edit(d, 3, 12, "", 20, 10);
    dlg_add_edit(d, 3, 37, "", 20, 13);
    int g = dlg_add_radio_group(d);
    const char* cis_nets[] = {" Compunet ", " Telenet ", " Tymnet "};
    for (int i = 0; i < 3; ++i) dlg_add_radio_item(d, g, 3 + i, 63, cis_nets[i], false);
    dlg_add_edit(d, 8, 28, "", 20, 10);
    g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, 8, 51, " Telenet ", false);
    dlg_add_radio_item(d, g, 9, 51, " Tymnet ", false);
    dlg_add_edit(d, 13, 28, "", 20, 10);
    dlg_add_edit(d, 13, 53, "", 20, 10);
    dlg_add_button(d, 16, 21, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 16, 30, " Save ", 1, 'S', false);
    dlg_add_button(d, 16, 39, "Cancel", 0, 'C', false);
    dlg_add_button(d, 16, 48, " Help ", 1, 'H', false);
    dlg_edit_set(d, kCisAccount, l.cis_account);
    dlg_edit_set(d, kCisPassword, l.cis_password);
    dlg_edit_set(d, kDjPassword, l.dj_password);
    dlg_edit_set(d, kGenieUser, l.genie_user_id);
    dlg_edit_set(d, kGeniePassword, l.genie_password);
    for (int i : {kCisPassword, kDjPassword, kGeniePassword}) dlg_edit_mask(d, i);
    // A stored value outside 0 to 2 selects Compunet, so the group has a valid choice.
    dlg_radio_select(d, kCisNetwork, l.cis_network >= 0 && l.cis_network <= 2 ? l.cis_network : 0);
    // Undoes the counting from 1 in take_account: 2 selects item 1, Tymnet, and any other value
    // selects Telenet.
    dlg_radio_select(d, kDjNetwork, l.dj_network == 2 ? 1 : 0);
    at_remembered(d, kPosAccountInfo);
    DlgSpec s;
    s.width = 78;
    s.height = 19;
    s.fit = true;
    s.title = " Account Information ";
    s.draw = draw_account_texts;
    s.help = kAcctHelp;
    s.help_topic = "Account Information";
    s.actions = {
        {kAcctCancel, close},
        {kDlgEsc, close},
        {kAcctSave, [d](wn_window*, int) {
             // As with the network numbers, the fields must go live before the record is filled
             // from there.
             take_account(d);
             save_account();
             d->focus = kAcctOk;
             return DlgNext::Stay;
         }},
    };
    s.otherwise = [d](wn_window*, int) {
        take_account(d);
        return DlgNext::Close;
    };
    dlg_run_dialog(d, s);
    cfg_remember_pos(d, kPosAccountInfo);
    dlg_free(d);
}
