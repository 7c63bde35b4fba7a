// The VT100/102 Setup dialog: new-line and wraparound modes, underline
// colour, tab stops and the answer-back message; the tab stop rule.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/cfg.h"
#include "config/context.h"
#include "settings/setup.h"
#include "term/vt.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"

namespace {

// Control indexes, in the order cfg_vt_dialog adds the controls; the two must change together.
constexpr int kNewline = 0, kWrap = 1, kColor = 2, kTabs = 3, kAnswer = 4;
constexpr int kOk = 5, kSave = 6, kCancel = 7, kHelp = 8;
constexpr int kColorCount = 16;
constexpr int kListWidth = 16;
constexpr int kMaxStops = 10, kLastColumn = 80;
constexpr int kAnswerMax = 20;
constexpr const char* kTitle = " VT100/102 Setup ";

constexpr const char* kColorNames[kColorCount] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",      "Magenta",
    "Brown",     "White",      "Dark gray",   "Light Blue", "Light green",
    "Light cyan", "Light red", "Lt. magenta", "Yellow",     "Bright white"};

// Keeps a lookup in kColorNames inside the table: a value outside 0 to 15 gives 0.
int color_index(int c) { return c >= 0 && c < kColorCount ? c : 0; }

void draw_color_line(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= kColorCount) return;
    char text[kListWidth + 1];
    std::snprintf(text, sizeof text, "%-*s", kListWidth, kColorNames[line]);
    wn_putsa(w, row, col, text, state == 1 ? attr_focus() : attr_normal());
}

void draw_current_color(wn_window* w) {
    char text[16];
    // The longest name, "Bright white", has 12 characters; padding to that width wipes what a
    // longer name left on the screen.
    std::snprintf(text, sizeof text, "%-12s", kColorNames[color_index(live().vt_underline_color)]);
    wn_putsa(w, 3, 35, text, attr_normal());
}

void draw_texts(wn_window* w) {
    wn_putsa(w, 3, 9, "Current underline color:", attr_normal());
    draw_current_color(w);
    wn_putsa(w, 10, 4, "Tab Stops:", attr_normal());
    dlg_box(w, 9, 15, 11, 46, false, attr_normal());
    wn_putsa(w, 13, 3, "Answer Back Message:", attr_normal());
    dlg_box(w, 12, 24, 14, 46, false, attr_normal());
}

// Writes stops 9 and 17 as "9 17 ", a form cfg_parse_tab_stops reads back, including the space at
// the end.
std::string tab_text(int count, const int16_t* stops) {
    std::string s;
    for (int i = 0; i < count && i < kMaxStops; ++i) s += std::to_string(stops[i]) + " ";
    return s;
}

VtSettings live_vt() { return vt_settings_from(live()); }

// Cuts the text to N - 1 characters and zeroes the rest; a null source gives an empty string.
template <size_t N>
void set_text(char (&dst)[N], const char* src) {
    size_t n = src ? strnlen(src, N - 1) : 0;
    std::memmove(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}

// Ok and Save: the controls become the live VT values; false (with the
// box said) when the tab stops are not valid.
bool take_controls(dlg_dialog* d) {
    int16_t stops[kMaxStops] = {};
    int count = 0;
    if (!cfg_parse_tab_stops(dlg_edit_text(d, kTabs), stops, &count)) {
        msg_error("Invalid Tab Stops");
        return false;
    }
    setup_block& l = live();
    const dlg_check_box* nl = d->controls[kNewline].check();
    const dlg_check_box* wrap = d->controls[kWrap].check();
    l.vt_newline = nl && nl->state ? 1 : 2;
    l.vt_wraparound = wrap && wrap->state ? 1 : 2;
    // One switch seen in two places: Wraparound off here turns Terminal
    // Options' Line wrap (which would wrap the VT all the same) off too.
    if (l.vt_wraparound == 2) l.line_wrap = 0;
    set_text(l.answerback, dlg_edit_text(d, kAnswer));
    l.vt_tab_count = static_cast<int16_t>(count);
    std::memcpy(l.vt_tab_stops, stops, sizeof l.vt_tab_stops);
    vt_reset_live();
    return true;
}

void save_record() {
    const setup_block& l = live();
    setup_block& rec = setup_record();
    rec.vt_mode = l.vt_mode;
    rec.vt_newline = l.vt_newline;
    rec.vt_underline_color = l.vt_underline_color;
    rec.vt_wraparound = l.vt_wraparound;
    rec.line_wrap = l.line_wrap;  // turned off with Wraparound
    rec.vt_tab_count = l.vt_tab_count;
    std::memcpy(rec.vt_tab_stops, l.vt_tab_stops, sizeof rec.vt_tab_stops);
    set_text(rec.answerback, l.answerback);
    setup_save();
}

}  // namespace

// Accepts numbers separated by spaces or commas, each greater than the one before and none above
// 80. "9, 17 25" gives three stops, while "9 9" fails. Empty or null text is valid and gives none.
// On failure the count is not written, but stops read before the bad word may already be stored.
bool cfg_parse_tab_stops(const char* text, int16_t* stops, int* count) {
    // Starting from 1 makes 2 the lowest column a first stop can have.
    int n = 0, last = 1;
    const char* p = text ? text : "";
    while (*p && n < kMaxStops) {
        while (*p == ' ' || *p == ',') ++p;
        // Separators at the end of the text are no error; the outer loop has only seen that some
        // character was left.
        if (!*p) break;
        // One word: a number only when it is all digits; anything else
        // counts as 0, which no stop may be.
        int value = 0;
        bool digits = true;
        // The value stops growing once it is above 80, so a long row of digits cannot overflow:
        // 1234 stays at 123 and is then refused.
        for (; *p && *p != ' ' && *p != ','; ++p) {
            if (*p < '0' || *p > '9') digits = false;
            else if (value <= kLastColumn) value = value * 10 + (*p - '0');
        }
        if (!digits) value = 0;
        if (value <= last || value > kLastColumn) return false;
        if (stops) stops[n] = static_cast<int16_t>(value);
        last = value;
        ++n;
    }
    // Clears the entries after the last stop, so nothing from an earlier list remains in the
    // caller's array.
    if (stops)
        for (int i = n; i < kMaxStops; ++i) stops[i] = 0;
    if (count) *count = n;
    return true;
}

dlg_dialog* cfg_vt_dialog() {
    config::Context& c = config::context();
    if (c.vt_setup) return c.vt_setup;
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_check_box(d, 1, 5, " New line mode ", false);
    dlg_add_check_box(d, 1, 25, " Wraparound mode ", false);
    dlg_add_list(d, 4, 15, 3, kListWidth, draw_color_line);
    d->controls[kColor].list()->line_count = kColorCount;
    // Ten two-digit stops, each with its space from tab_text, take exactly the 30 characters
    // allowed.
    dlg_add_edit(d, 10, 16, "", 30, 29);
    dlg_add_edit(d, 13, 25, "", kAnswerMax, kAnswerMax);
    dlg_add_button(d, 16, 8, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 16, 17, " Save ", 1, 'S', false);
    dlg_add_button(d, 16, 26, "Cancel", 0, 'C', false);
    dlg_add_button(d, 16, 35, " Help ", 1, 'H', false);
    d->row = kSetupDialogPos[kPosVtSetup][0];
    d->col = kSetupDialogPos[kPosVtSetup][1];
    c.vt_setup = d;
    return d;
}

// Sets the live values and the kept dialog's controls together; it does not reset the terminal.
void cfg_apply_vt(const VtSettings& s, const char* answerback) {
    setup_block& l = live();
    l.vt_mode = static_cast<int16_t>(s.mode);
    l.vt_newline = static_cast<int16_t>(s.newline);
    l.vt_underline_color = static_cast<int16_t>(s.underline_color);
    l.vt_wraparound = static_cast<int16_t>(s.wraparound);
    // Holds the count between 0 and kMaxStops: 12 becomes 10 and -1 becomes 0.
    const int count = s.tab_count < 0 ? 0 : s.tab_count > kMaxStops ? kMaxStops : s.tab_count;
    l.vt_tab_count = static_cast<int16_t>(count);
    std::memcpy(l.vt_tab_stops, s.tab_stops, sizeof l.vt_tab_stops);
    char copy[sizeof l.answerback];
    // Copied aside first because the argument can be the live string itself, as it is when
    // cfg_apply_setup calls.
    set_text(copy, answerback);
    set_text(l.answerback, copy);
    dlg_dialog* d = cfg_vt_dialog();
    // Only 1 checks the box; 2 or any other value clears it.
    d->controls[kNewline].check()->state = s.newline == 1 ? 1 : 0;
    d->controls[kWrap].check()->state = s.wraparound == 1 ? 1 : 0;
    dlg_edit_set(d, kTabs, tab_text(count, s.tab_stops).c_str());
    dlg_edit_set(d, kAnswer, copy);
}

void cfg_vt100_setup() {
    dlg_dialog* d = cfg_vt_dialog();
    // What Cancel puts back: the values at opening, or those saved since.
    VtSettings old = live_vt();
    char old_answer[sizeof live().answerback];
    set_text(old_answer, live().answerback);
    // The list opens with the current colour as its first visible line.
    dlg_list* list = d->controls[kColor].list();
    list->top = static_cast<int16_t>(color_index(live().vt_underline_color));
    list->cursor = 0;
    // Wraparound shows what the terminal does: on with Line wrap on.
    if (live().line_wrap) d->controls[kWrap].check()->state = 1;
    auto cancel = [&](wn_window*, int) {
        cfg_apply_vt(old, old_answer);
        return DlgNext::Close;
    };
    DlgSpec s;
    s.width = 50;
    s.height = 19;
    s.title = kTitle;
    s.fit = true;
    s.draw = draw_texts;
    s.help = kHelp;
    s.help_topic = "VT100/102 Setup";
    s.actions = {
        {kColor, [d](wn_window* w, int) {
             live().vt_underline_color = static_cast<int16_t>(d->controls[kColor].list()->current_line());
             draw_current_color(w);
             return DlgNext::Stay;
         }},
        {kSave, [&](wn_window*, int) {
             if (!take_controls(d)) return DlgNext::Stay;
             save_record();
             old = live_vt();
             set_text(old_answer, live().answerback);
             d->focus = kOk;
             return DlgNext::Stay;
         }},
        {kCancel, cancel},
        {kDlgEsc, cancel},
    };
    // Ok, or Enter on a box or a field.
    s.otherwise = [d](wn_window*, int) { return take_controls(d) ? DlgNext::Close : DlgNext::Stay; };
    dlg_run_dialog(d, s);
}
