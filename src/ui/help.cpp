/*
 * Runs two list windows over state kept in the UI context: an index of titles, and the text of one
 * topic, opened from the index or on its own. help_init fills the topic table and picks the data
 * file; the windows are built on first use and then reused. Showing a topic loads its lines into
 * the shared state, where the list's draw callback finds them, and clears them once the window is
 * done. The dlg_mark_cursor() flag links the index window with the callback that paints its lines.
 */
#include "ui/help.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "settings/dirs.h"
#include "settings/views.h"
#include "platform/files.h"
#include "ui/dlg.h"
#include "ui/dlg_internal.h"
#include "ui/dlg_runner.h"
#include "ui/context.h"
#include "ui/fsel_path.h"
#include "ui/msg.h"

namespace {

HelpState& hs() { return ui::context().help; }

// Looks the name up without regard to case. When nothing matches it returns the plain joined path,
// so a lacking file shows up as a failed open later on.
std::string help_file(const std::string& dir, const char* name) {
    auto found = platform::find_nocase(dir, name);
    return found ? *found : path_join(dir, name);
}

// A row past the last topic is left unpainted. State 0 gets the hot colour only while
// dlg_mark_cursor() is set, which is how the chosen title stays visible after the focus moves to a
// button.
void draw_index_line(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= static_cast<int>(hs().topics.size())) return;
    uint8_t attr = state == 1 ? attr_focus() : (state == 0 && dlg_mark_cursor()) ? attr_hot() : attr_normal();
    wn_putsa(w, row, col, help_index_line(hs().topics[static_cast<size_t>(line)].title).c_str(), attr);
}

void draw_text_line(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= static_cast<int>(hs().lines.size())) return;
    const HelpLine& l = hs().lines[static_cast<size_t>(line)];
    uint8_t attr = state == 1 ? (l.highlighted ? attr_focus() : attr_disabled_focus())
                              : (l.highlighted ? attr_hot() : attr_normal());
    wn_putsa(w, row, col, help_text_line(l).c_str(), attr);
}

// hs().index is set before help_apply_setup runs, so that function's own call back to here returns
// at once instead of recursing. The text window must exist by then too, because its position is
// written there.
void build_dialogs() {
    if (hs().index) return;
    hs().index = dlg_create(true, true);
    dlg_add_list(hs().index, 1, 2, kHelpIndexLines, 34, draw_index_line);
    dlg_add_button(hs().index, 14, 10, " Read ", 1, 'R', true);
    dlg_add_button(hs().index, 14, 22, " Cancel ", 1, 'C', false);
    hs().text = dlg_create(true, true);
    dlg_add_list(hs().text, 1, 1, 13, 54, draw_text_line);
    dlg_add_button(hs().text, 16, 26, "  Ok  ", 2, 'O', true);
    help_apply_setup();
}

// Control numbers follow the order of the dlg_add_ calls in build_dialogs.
constexpr int kIndexList = 0, kRead = 1, kIndexCancel = 2;
constexpr int kTextList = 0, kTextOk = 1;

// A window at the dialog's remembered place, or where it fits.
DlgSpec spec_at(const dlg_dialog* d, int width, int height) {
    DlgSpec s;
    s.width = width;
    s.height = height;
    int rows = platform::screen().rows;
    // The remembered place is an upper limit, pulled back so that the window and a margin of 2
    // fit. With 25 rows and height 17 the limit is 6: a remembered row 3 stays 3, row 10 becomes
    // 6. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow.
    s.fallback_row = std::clamp(rows - height - 2, 1, std::max(1, static_cast<int>(d->row)));
    s.fallback_col = std::clamp(80 - width - 2, 0, std::max(0, static_cast<int>(d->col)));
    s.focus = 0;
    s.reset_after = true;
    return s;
}

bool dat_readable() {
    FILE* f = std::fopen(hs().dat_path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// help.dat cannot be opened: offer the other data directory's copy (drive
// A: is the user's, B: the installed one). True when one can be read now.
bool find_dat_elsewhere() {
    while (!dat_readable()) {
        // The choice depends on help_dir, not on the path just tried, so a repeated yes tries the
        // same drive again. The new path stays in hs().dat_path for later topics.
        char drive = fsel_drive_root('B') == fsel_normalise(dirs().help_dir, "/") ? 'A' : 'B';
        if (!msg_confirm(drive == 'A' ? kHelpDiskA : kHelpDiskB)) return false;
        hs().dat_path = help_file(platform::drive_dir(drive), "help.dat");
    }
    return true;
}

}  // namespace

int help_init() {
    const std::string& dir = dirs().help_dir;
    hs().dat_path = help_file(dir, "help.dat");
    hs().topics.clear();
    if (!help_read_index(help_file(dir, "help.ndx"), hs().topics)) {
        msg_error(kHelpUnavailable);
        return 0;
    }
    return 1;
}

void help_apply_setup() {
    build_dialogs();
    hs().index->row = remembered_pos(kPosHelpIndex).row;
    hs().index->col = remembered_pos(kPosHelpIndex).col;
    hs().text->row = remembered_pos(kPosHelpText).row;
    hs().text->col = remembered_pos(kPosHelpText).col;
}

int help_count() { return static_cast<int>(hs().topics.size()); }

// The pointer goes into the topic table, so it must not be kept across another help_init.
const help_topic_entry* help_entry(int n) {
    return n >= 0 && n < help_count() ? &hs().topics[static_cast<size_t>(n)] : nullptr;
}

const std::string& help_dat_path() { return hs().dat_path; }

int help_find(const char* title) {
    if (!title) return -1;
    for (int i = 0; i < help_count(); ++i)
        if (hs().topics[static_cast<size_t>(i)].title == title) return i;
    return -1;
}

void help_show(const char* title) {
    build_dialogs();
    dlg_list* list = hs().index->controls[kIndexList].list();
    int top = 0, cursor = 0;
    if (title && *title) {
        int n = help_find(title);
        if (n < 0) {
            msg_error(kHelpNone);
            return;
        }
        // The topic in the middle of the view, the view within the topics.
        top = std::clamp(n - kHelpIndexLines / 2, 0, std::max(0, help_count() - kHelpIndexLines));
        // With 30 topics and 11 rows, topic 20 gives top 15 and cursor 5; topic 28 would give top
        // 23, is held at 19, and gets cursor 9.
        cursor = n - top;
    }
    DlgSpec s = spec_at(hs().index, 42, 17);
    s.title = " Help ";
    s.draw = [&](wn_window*) {
        list->line_count = static_cast<int16_t>(help_count());
        list->top = static_cast<int16_t>(top);
        list->cursor = static_cast<int16_t>(cursor);
        dlg_mark_cursor() = true;
    };
    auto read = [&](wn_window* w, int) {
        if (help_count() > 0 && find_dat_elsewhere()) {
            // The index stays open beneath the topic window, so its title and cursor mark are
            // dimmed for that time and restored afterwards.
            wn_titlea(w, " Help ", attr_normal());
            dlg_mark_cursor() = false;
            help_topic(list->current_line());
            dlg_mark_cursor() = true;
            wn_titlea(w, " Help ", attr_hot());
        }
        return DlgNext::Stay;
    };
    s.actions = {{kIndexList, read}, {kRead, read}, {kIndexCancel, nullptr}, {kDlgEsc, nullptr}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    // The chosen topic stays marked while the focus is elsewhere.
    s.after = [](wn_window* w) {
        MouseOff off;
        dlg_draw_control(w, hs().index, kIndexList, false);
    };
    s.closing = [](wn_window*) { dlg_mark_cursor() = false; };
    dlg_run_dialog(hs().index, s);
}

void help_show_topic(const char* title) {
    if (!title || !*title) {
        help_show(nullptr);
        return;
    }
    int n = help_find(title);
    if (n < 0) {
        msg_error(kHelpNone);
        return;
    }
    if (find_dat_elsewhere()) help_topic(n);
}

void help_topic(int n) {
    const help_topic_entry* e = help_entry(n);
    if (!e) return;
    build_dialogs();
    // Must come before the dialog runs: both the line count and draw_text_line use these lines.
    hs().lines = help_read_topic(hs().dat_path, e->offset);
    dlg_list* list = hs().text->controls[kTextList].list();
    const std::string title = " " + e->title + " ";
    DlgSpec s = spec_at(hs().text, 60, 19);
    s.title = title.c_str();
    s.draw = [&](wn_window*) {
        list->line_count = static_cast<int16_t>(hs().lines.size());
        list->top = 0;
        list->cursor = 0;
    };
    s.actions = {{kTextList, nullptr}, {kTextOk, nullptr}, {kDlgEsc, nullptr}};
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    dlg_run_dialog(hs().text, s);
    hs().lines.clear();
}
