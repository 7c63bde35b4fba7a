// fsel_files: the multi-file dialog of the batch sends.
#include <algorithm>

#include "platform/bell.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "serial/com.h"
#include "ui/dlg_internal.h"
#include "ui/fsel.h"
#include "ui/fsel_internal.h"
#include "ui/fsel_path.h"
#include "ui/help.h"
#include "ui/msg.h"
#include "ui/context.h"

namespace {

constexpr int kWidth = 78, kHeight = 21;
constexpr int kEdit = 0, kList = 1, kAdd = 2, kRemove = 3, kOk = 4, kCancel = 5, kHelp = 6,
              kChosen = 7;

std::vector<fsel_file_entry*>& picked() { return ui::context().fsel_dialogs.chosen; }

// Marked-cursor drawing of both lists: the cursor line of the list without
// the focus stays visible. An LCD screen frames it with > and <.
void draw_marked(wn_window* w, int row, int col, const std::string& text, int state) {
    bool cursor = state >= 0;
    if (live().monitor_type == kMonitorLcd && cursor) {
        std::string framed = text;
        framed.front() = '>';
        framed.back() = '<';
        wn_putsa(w, row, col, framed.c_str(), state == 1 ? attr_focus() : attr_normal());
        return;
    }
    wn_putsa(w, row, col, text.c_str(),
             state == 1 ? attr_focus() : state == 0 ? attr_hot() : attr_normal());
}

void draw_entry(wn_window* w, int row, int col, int line, int state) {
    const auto& v = fsel_state().listing;
    if (line < 0 || line >= static_cast<int>(v.size())) return;
    draw_marked(w, row, col, fsel_line(v[static_cast<size_t>(line)]), state);
}

void draw_chosen(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= static_cast<int>(picked().size())) return;
    draw_marked(w, row, col, fsel_selected_line(picked()[static_cast<size_t>(line)]->name), state);
}

dlg_dialog* build() {
    dlg_dialog*& d = fsel_files_dialog_slot();
    if (!d) {
        d = dlg_create(true, true);
        dlg_add_edit(d, 3, 14, "*.*", 50, 35);
        dlg_add_list(d, 5, 4, 11, kFselLineWidth, draw_entry);
        dlg_add_button(d, 5, 36, "\x10\x10 Add  \x10\x10", 3, 30, false);
        dlg_add_button(d, 8, 36, "\x11\x11Remove\x11\x11", 2, 19, false);
        dlg_add_button(d, 11, 36, "    Ok    ", 4, 24, false);
        dlg_add_button(d, 14, 36, "  Cancel  ", 2, 46, false);
        dlg_add_button(d, 17, 36, "   Help   ", 3, 35, false);
        dlg_add_list(d, 5, 51, 11, kFselSelectedWidth, draw_chosen);
        d->row = live().dialog_pos[kPosPathSelect][0];
        d->col = 0;
        fsel_copy_edit(fsel_file_dialog(), d);
    }
    return d;
}

void relink() {
    for (size_t i = 0; i < picked().size(); ++i)
        picked()[i]->next = i + 1 < picked().size() ? picked()[i + 1] : nullptr;
}

// The bare name of typed text: what follows its last "/" or ":".
std::string bare_name(const std::string& typed) {
    auto cut = typed.find_last_of("/:");
    return cut == std::string::npos ? typed : typed.substr(cut + 1);
}

}  // namespace

void fsel_free_files(fsel_file_entry* first) {
    while (first) {
        fsel_file_entry* next = first->next;
        delete first;
        first = next;
    }
}

fsel_file_entry* fsel_files(int mode, const char* title, const char* help_topic) {
    FselState& st = fsel_state();
    dlg_dialog* d = build();
    dlg_list* list = d->controls[kList].list();
    dlg_list* chosen = d->controls[kChosen].list();
    st.mode = mode;
    picked().clear();
    wn_window* w;
    {
        MouseOff off;
        w = wn_popup(0, d->row, d->col, kWidth, kHeight, attr_normal(), attr_normal());
        if (!w) w = wn_popup(0, 2, 0, kWidth, kHeight, attr_normal(), attr_normal());
    }
    if (!w || !fsel_enter_work_dir()) {
        if (w) wn_close(w);
        st.needs_write = st.wildcards_are_names = false;
        return nullptr;
    }
    auto show_count = [&] {
        MouseOff off;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%-10d", static_cast<int>(picked().size()));
        wn_putsa(w, 18, 73, buf, attr_hot());
    };
    auto redraw = [&] {
        MouseOff off;
        chosen->line_count = static_cast<int16_t>(picked().size());
        dlg_draw(w, d);
        dlg_box(w, 2, 13, 4, 50, false, attr_normal());
        fsel_show_path(w);
        fsel_show_free(w);
        show_count();
    };
    {
        MouseOff off;
        wn_titlea(w, title, attr_hot());
        wn_putsa(w, 1, 1, "Current Path:  ", attr_normal());
        wn_putsa(w, 3, 1, "File Name:", attr_normal());
        wn_putsa(w, 3, 55, "Files Selected:", attr_normal());
        wn_putsa(w, 18, 55, "Number of Files: ", attr_normal());
        fsel_rebuild(st.pattern);
        fsel_reset_list(list);
        chosen->top = chosen->cursor = 0;
        d->focus = kEdit;
        dlg_mark_cursor() = true;
        redraw();
        fsel_show_prompt(w, kWidth, "Select a path and file names");
    }
    FselDialogView view;
    // True when the edit field names one existing file (no pattern, not "..").
    auto typed_file = [&](std::string& typed) {
        typed = fsel_edit_text(d);
        FselParts p = fsel_split(typed);
        return typed != ".." && !fsel_has_wild(p.name, st.wildcards_are_names) &&
               fsel_names_existing_file(typed, dirs().work_dir);
    };
    auto add = [&] {
        if (static_cast<int>(picked().size()) >= kFselMaxSelected) {
            msg_error(kFselLimit);
            return;
        }
        auto* node = new fsel_file_entry;
        std::string typed;
        if (typed_file(typed)) {
            node->name = bare_name(typed);
            node->path = fsel_resolve(typed, dirs().work_dir);
        } else {
            int n = list->current_line();
            if (n < 0 || n >= static_cast<int>(st.listing.size()) ||
                st.listing[static_cast<size_t>(n)].is_dir()) {
                delete node;
                alert_chirps();
                return;
            }
            node->name = st.listing[static_cast<size_t>(n)].name;
            node->path = path_join(dirs().work_dir, node->name);
        }
        picked().push_back(node);
        relink();
        int last = static_cast<int>(picked().size()) - 1;
        chosen->top = static_cast<int16_t>(std::max(0, last - (chosen->height - 1)));
        chosen->cursor = static_cast<int16_t>(last - chosen->top);
        fsel_edit_show_pattern(d);
    };
    auto remove = [&](bool cursor_entry) {
        if (picked().empty()) {
            alert_chirps();
            return;
        }
        std::string typed;
        size_t at = static_cast<size_t>(chosen->current_line());
        if (!cursor_entry && typed_file(typed)) {
            std::string name = bare_name(typed);
            auto it = std::find_if(picked().begin(), picked().end(),
                                   [&](const fsel_file_entry* e) { return e->name == name; });
            if (it == picked().end()) return;
            at = static_cast<size_t>(it - picked().begin());
        }
        if (at >= picked().size()) return;
        delete picked()[at];
        picked().erase(picked().begin() + static_cast<long>(at));
        relink();
        int count = static_cast<int>(picked().size());
        // Keep the cursor on a line that exists.
        if (chosen->current_line() >= count) {
            if (chosen->cursor > 0)
                --chosen->cursor;
            else if (chosen->top > 0)
                --chosen->top;
        }
    };
    int done = -1;  // 1 Ok, 0 cancelled
    while (done < 0) {
        int r = dlg_run(w, d);
        if (r == kList) {
            int n = list->current_line();
            if (n < 0 || n >= static_cast<int>(st.listing.size())) continue;
            const fsel_entry e = st.listing[static_cast<size_t>(n)];
            if (e.is_dir()) {
                fsel_enter(e.name, view);
                fsel_reset_list(list);
            } else {
                add();
            }
        } else if (r == kEdit) {
            std::string typed;
            if (typed_file(typed)) {
                add();
            } else {
                if (!fsel_apply(0)) msg_error(kFselNotFound);
                fsel_reset_list(list);
            }
        } else if (r == kAdd) {
            add();
        } else if (r == kRemove || r == kChosen) {
            remove(r == kChosen);
        } else if (r == kOk) {
            if (picked().empty())
                alert_chirps();
            else
                done = 1;
        } else if (r == kCancel || r == kDlgEsc) {
            done = 0;
        } else if (r == kHelp) {
            dlg_mark_cursor() = false;
            wn_titlea(w, title, attr_normal());
            help_show(help_topic);
            wn_titlea(w, title, attr_hot());
            dlg_mark_cursor() = true;
        } else {
            alert_chirps();
        }
        if (done < 0) redraw();
    }
    fsel_file_entry* first = picked().empty() ? nullptr : picked().front();
    if (done == 0) {
        fsel_free_files(first);
        first = nullptr;
    }
    picked().clear();
    dlg_mark_cursor() = false;
    dlg_reset_state();
    fsel_copy_edit(d, fsel_file_dialog());
    d->row = static_cast<int16_t>(w->row);
    d->col = static_cast<int16_t>(w->col);
    {
        MouseOff off;
        wn_close(w);
    }
    st.needs_write = st.wildcards_are_names = false;
    return first;
}
