// Color Setup: the window colours chosen from three lists with a sample
// drawn in the candidates as the cursor moves.
#include "config/cfg.h"
#include "config/context.h"
#include "settings/setup.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"

namespace {

// Control indexes, in the order cfg_color_dialog adds them: three lists, then five buttons. The
// action table and the focus changes rely on that order.
constexpr int kFg = 0, kBg = 1, kHi = 2, kOk = 3, kSave = 4, kDefault = 5, kCancel = 6, kHelp = 7;
constexpr int kListHeight = 3, kListWidth = 13;
// Lines per list; the highlight may be any of 16 colours, the other two only the first 8.
constexpr int kLineCounts[3] = {8, 8, 16};
constexpr const char* kTitle = " Color Setup ";

// Each name is padded to kListWidth, 13 characters, so a drawn line covers the longer name it
// replaces.
constexpr const char* kColorNames[16] = {
    " Black       ", " Blue        ", " Green       ", " Cyan        ",
    " Red         ", " Magenta     ", " Brown       ", " White       ",
    " Black       ", " Lt. blue    ", " Lt. green   ", " Lt. cyan    ",
    " Lt. red     ", " Lt. magenta ", " Yellow      ", " Lt. white   "};

ColorCandidates& candidates() { return config::context().color_candidates; }

// A value out of range becomes 0, not the nearest limit: 9 in a list of 8 gives 0.
int in_range(int v, int count) { return v >= 0 && v < count ? v : 0; }

// The sample: a double-line frame in the candidates' normal attribute with
// its title and a highlighted item in their title attribute.
void draw_sample(wn_window* w) {
    const ColorCandidates& c = candidates();
    // Attributes are worked out from the candidates alone, so the sample changes while the live
    // colours stay as they are.
    const DisplayAttrs a = display_attrs_for(kMonitorColor, c.fg, c.bg, c.hilite);
    constexpr int kTop = 9, kBottom = 14, kLeft = 31, kRight = 52;
    for (int r = kTop; r <= kBottom; ++r) {
        for (int col = kLeft; col <= kRight; ++col) {
            uint8_t ch = ' ';
            const bool top = r == kTop, bottom = r == kBottom, left = col == kLeft, right = col == kRight;
            if ((top || bottom) && (left || right)) ch = top ? (left ? 201 : 187) : (left ? 200 : 188);
            else if (top || bottom) ch = 205;
            else if (left || right) ch = 186;
            wn_putca(w, r, col, ch, a.normal);
        }
    }
    constexpr const char* kSampleTitle = " Sample Window ";
    // Centres the 15-character title in the 22-column frame: 31 + (22 - 15) / 2 is column 34.
    wn_putsa(w, kTop, kLeft + (kRight - kLeft + 1 - 15) / 2, kSampleTitle, a.hot);
    wn_putsa(w, 13, 34, "Hi-Lighted Item", a.hot);
}

// A list's cursor line drawn focused makes that colour the candidate.
dlg_draw_line color_line(int list) {
    // Captures the list number by value, as the dialog keeps this callback after color_line has
    // returned.
    return [list](wn_window* w, int row, int col, int line, int state) {
        if (line < 0 || line >= kLineCounts[list]) return;
        wn_putsa(w, row, col, kColorNames[line], state == 1 ? attr_focus() : attr_normal());
        if (state != 1) return;
        // Drawing has a side effect here: the candidate is stored first, because draw_sample reads
        // it back.
        ColorCandidates& c = candidates();
        (list == kFg ? c.fg : list == kBg ? c.bg : c.hilite) = line;
        draw_sample(w);
    };
}

// Each list shows its candidate with the cursor on it; a value past the
// first three lines scrolls the list to the last three, or to the value
// itself when those would not show it.
void place_lists(dlg_dialog* d) {
    const ColorCandidates& c = candidates();
    const int values[3] = {c.fg, c.bg, c.hilite};
    for (int i = 0; i < 3; ++i) {
        dlg_list* l = d->controls[i].list();
        const int v = in_range(values[i], kLineCounts[i]);
        const int last_top = kLineCounts[i] - kListHeight;
        // With 8 lines last_top is 5: value 2 gives top 0, cursor 2; value 4 gives top 4, cursor
        // 0; value 7 gives top 5, cursor 2.
        const int top = v < kListHeight ? 0 : v >= last_top ? last_top : v;
        l->top = static_cast<int16_t>(top);
        l->cursor = static_cast<int16_t>(v - top);
    }
}

void candidates_from_live() {
    const setup_block& l = live();
    // Clamped here, so the candidates can index the lists whatever the live settings hold.
    candidates() = {in_range(l.color_fg, 8), in_range(l.color_bg, 8), in_range(l.color_hilite, 16)};
}

void take_candidates() {
    const ColorCandidates& c = candidates();
    setup_block& l = live();
    l.color_fg = static_cast<uint8_t>(c.fg);
    l.color_bg = static_cast<uint8_t>(c.bg);
    l.color_hilite = static_cast<uint8_t>(c.hilite);
}

void draw_texts(wn_window* w) {
    wn_putsa(w, 1, 5, "Foreground", attr_normal());
    wn_putsa(w, 1, 25, "Background", attr_normal());
    wn_putsa(w, 1, 41, "Hi-Lighted Item", attr_normal());
}

}  // namespace

dlg_dialog* cfg_color_dialog() {
    config::Context& c = config::context();
    // Built on the first call and kept in the context; later calls return the same dialog with its
    // list positions.
    if (c.color_setup) return c.color_setup;
    dlg_dialog* d = dlg_create(true, true);
    const int cols[3] = {2, 21, 40};
    for (int i = 0; i < 3; ++i) {
        dlg_add_list(d, 2, cols[i], kListHeight, kListWidth, color_line(i));
        d->controls[i].list()->line_count = static_cast<int16_t>(kLineCounts[i]);
    }
    dlg_add_button(d, 8, 2, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 8, 17, " Save ", 1, 'S', false);
    dlg_add_button(d, 11, 9, "Default", 0, 'D', false);
    dlg_add_button(d, 14, 2, "Cancel", 0, 'C', false);
    dlg_add_button(d, 14, 17, " Help ", 1, 'H', false);
    c.color_setup = d;
    return d;
}

void cfg_apply_colors() {
    candidates_from_live();
    place_lists(cfg_color_dialog());
}

void cfg_colors() {
    if (display_monitor_type() > kMonitorColor) {
        msg_error("Not in Color Mode");
        return;
    }
    dlg_dialog* d = cfg_color_dialog();
    // Each run starts from the live colours, dropping candidates left from before.
    candidates_from_live();
    place_lists(d);
    DlgSpec s;
    s.width = 59;
    s.height = 17;
    s.row = 3;
    s.col = 10;
    s.title = kTitle;
    s.draw = draw_texts;
    s.shown = [](wn_window* w) { draw_sample(w); };
    s.help = kHelp;
    s.help_topic = "Color Setup";
    // Shared by Ok and Save: both make the candidates live, but only Ok closes.
    auto apply = [d](wn_window* w, int r) {
        take_candidates();
        draw_sample(w);
        if (r != kSave) return DlgNext::Close;
        const setup_block& l = live();
        setup_block& rec = setup_record();
        // Only the three colour fields are copied to the record, so this Save does not carry other
        // live changes into it.
        rec.color_fg = l.color_fg;
        rec.color_bg = l.color_bg;
        rec.color_hilite = l.color_hilite;
        setup_save();
        d->focus = kOk;
        return DlgNext::Stay;
    };
    // Cancel leaves no candidate behind for Hardware Setup's Color to take.
    auto cancel = [](wn_window*, int) {
        // The live colours are not touched, so Cancel after Save keeps what was saved.
        candidates_from_live();
        return DlgNext::Close;
    };
    auto stay = [](wn_window*, int) { return DlgNext::Stay; };  // Enter in a list
    s.actions = {
        {kFg, stay}, {kBg, stay}, {kHi, stay},
        {kDefault, [d](wn_window* w, int) {
             // Blue on white with a white highlight, as candidates only until Ok or Save. The
             // lists are placed before dlg_draw so that it shows the new positions.
             candidates() = {1, 7, 7};
             place_lists(d);
             dlg_draw(w, d);
             draw_sample(w);
             d->focus = kOk;
             return DlgNext::Stay;
         }},
        {kOk, apply}, {kSave, apply},
        {kCancel, cancel}, {kDlgEsc, cancel},
    };
    dlg_run_dialog(d, s);
    // Puts the kept lists on the final candidates, which after Cancel are the live colours again.
    place_lists(d);
    cfg_repaint();
}
