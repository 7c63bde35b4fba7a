// Macro Keys: the texts and script flags of F1..F5 (Set 1) or F6..F10
// (Set 2).
#include <cstdio>
#include <cstring>

#include "config/cfg_keys_services.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/dlg_runner.h"
#include "ui/wn.h"

namespace {

// Lets the user edit five neighbouring entries of the live macro table. The controls are filled
// from the live block, and Ok or Save copies them back; Save then also copies those entries into
// the setup record and has it written. Cancel and Esc copy nothing back, but what an earlier Save
// took stays. The offset first, 0 or 5, tells the helpers which five entries to touch.
constexpr int kKeys = 5;
constexpr int kOk = 10, kSave = 11, kCancel = 12, kHelp = 13;
constexpr int kTextMax = 80, kTextWidth = 40;

// Controls are numbered in the order they are added, edit then box for each key: entry 3 has its
// text at 6 and its box at 7. Five pairs fill 0 to 9, so the buttons start at kOk.
int field(int i) { return 2 * i; }
int box(int i) { return 2 * i + 1; }

void draw_texts(wn_window* w, int first) {
    for (int i = 0; i < kKeys; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "F%d:", first + i + 1);
        wn_putsa(w, 1 + 3 * i, 1, label, attr_normal());
        dlg_box(w, 3 * i, 6, 3 * i + 2, 48, false, attr_normal());
    }
}

// The fields and boxes become the live entries of the set.
void take(dlg_dialog* d, int first) {
    setup_block& l = live();
    for (int i = 0; i < kKeys; ++i) {
        // A text too long for the array is cut and still terminated.
        std::snprintf(l.macro_text[first + i], sizeof l.macro_text[0], "%s", dlg_edit_text(d, field(i)));
        const dlg_check_box* c = d->controls[box(i)].check();
        l.macro_is_script[first + i] = c && c->state ? 1 : 0;
    }
}

void save(int first) {
    // Reads the live block, not the dialog, so take has to run first.
    const setup_block& l = live();
    setup_block& rec = setup_record();
    for (int i = first; i < first + kKeys; ++i) {
        std::memcpy(rec.macro_text[i], l.macro_text[i], sizeof rec.macro_text[i]);
        rec.macro_is_script[i] = l.macro_is_script[i];
    }
    setup_save();
}

}  // namespace

void cfg_macro_keys(int set) {
    // Any set but 2 means F1 to F5.
    const int first = set == 2 ? 5 : 0;
    const setup_block& l = live();
    dlg_dialog* d = dlg_create(true, true);
    for (int i = 0; i < kKeys; ++i) {
        dlg_add_edit(d, 1 + 3 * i, 7, "", kTextMax, kTextWidth);
        dlg_edit_set(d, field(i), l.macro_text[first + i]);
        dlg_add_check_box(d, 1 + 3 * i, 50, " Script ", l.macro_is_script[first + i] != 0);
    }
    dlg_add_button(d, 16, 13, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 16, 22, " Save ", 1, 'S', false);
    dlg_add_button(d, 16, 31, "Cancel", 0, 'C', false);
    dlg_add_button(d, 16, 40, " Help ", 1, 'H', false);
    const ScreenPos at = remembered_pos(kPosMacroKeys);
    d->row = at.row;
    d->col = at.col;
    DlgSpec s;
    s.width = 62;
    s.height = 19;
    s.fit = true;
    s.title = set == 2 ? " Macro Keys - Set 2 " : " Macro Keys - Set 1 ";
    s.draw = [first](wn_window* w) { draw_texts(w, first); };
    s.help = kHelp;
    s.help_topic = "Macro Keys";
    auto close = [](wn_window*, int) { return DlgNext::Close; };
    s.actions = {
        {kCancel, close},
        {kDlgEsc, close},
        {kSave, [d, first](wn_window*, int) {
             take(d, first);
             save(first);
             d->focus = kOk;
             return DlgNext::Stay;
         }},
    };
    // Ok, or Enter anywhere else.
    s.otherwise = [d, first](wn_window*, int) {
        take(d, first);
        return DlgNext::Close;
    };
    dlg_run_dialog(d, s);
    // Reads the dialog, so it must come before dlg_free; it runs after Cancel too.
    cfg_remember_pos(d, kPosMacroKeys);
    dlg_free(d);
}
