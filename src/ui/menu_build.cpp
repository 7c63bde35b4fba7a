// Building menus, the command and accelerator tables, drawing row 0.
#include <algorithm>
#include <cstring>
#include <vector>

#include "settings/views.h"
#include "ui/attrs.h"
#include "ui/context.h"
#include "ui/menu_internal.h"
#include "ui/wn.h"

namespace {

int len_of(const char* s) { return static_cast<int>(std::strlen(s)); }

// Pads with spaces but never cuts: text already at the width or longer stays as it is, and padding
// stops at 39 characters to leave room for the terminator.
void pad_to(menu_item& it, int width) {
    int n = len_of(it.text);
    while (n < width && n < kMenuItemText - 1) it.text[n++] = ' ';
    it.text[n] = 0;
}

}  // namespace

MenuSystem& menu_system() { return ui::context().menus; }
MenuHooks& menu_hooks() { return menu_system().hooks; }
MenuState& menu_state() { return menu_system().state; }
void menu_nop() {}

menu_bar* menu_bar_create() {
    auto* b = new menu_bar;
    menu_system().bar = b;
    return b;
}

void menu_set_bar(menu_bar* bar) { menu_system().bar = bar; }
menu_bar* menu_current_bar() { return menu_system().bar; }

menu* menu_create() { return new menu; }

// Rewinds the tables instead of removing single entries: finds the lowest command index used by
// the bar's menus and cuts there. If its commands are 75 to 79, the count returns to 75 and
// trailing accelerators for 75 and above go too. That is why a bar with later entries behind it
// must not be freed first.
void menu_bar_free(menu_bar* bar) {
    if (!bar) return;
    int first = menu_system().command_count;
    // Every menu the bar reaches, its pull-downs and their submenus, once.
    std::vector<menu*> seen;
    // Skips null menus and ones already listed; a menu reachable by two paths would otherwise be
    // deleted twice.
    auto visit = [&seen](menu* m) {
        if (m && std::find(seen.begin(), seen.end(), m) == seen.end()) seen.push_back(m);
    };
    for (int i = 0; i < bar->count; ++i) {
        visit(bar->menus[i]);
        delete bar->titles[i];
    }
    // Loops by index because visit can append to the vector, which may move its storage. The
    // appended menus are scanned in turn, so deeper submenus are found too.
    for (size_t i = 0; i < seen.size(); ++i) {
        const menu* m = seen[i];
        for (int k = 0; k < m->count; ++k) {
            if (m->items[k].command >= 0 && m->items[k].command < first) first = m->items[k].command;
            if (m->items[k].has_submenu) visit(m->items[k].submenu);
        }
    }
    for (menu* m : seen) delete m;
    MenuSystem& ms = menu_system();
    ms.command_count = first;
    while (ms.accel_count > 0 && ms.accels[ms.accel_count - 1].command >= first) --ms.accel_count;
    // Clears the current bar only if it is this one, so freeing a temporary tree leaves another
    // installed bar in place.
    if (ms.bar == bar) ms.bar = nullptr;
    delete bar;
}

int menu_add_item(menu* m, const char* text, bool enabled, bool check_mark, int hot_index,
                  menu_proc proc) {
    // A full menu or a full command table refuses the item before anything is changed.
    if (!m || m->count >= kMenuMaxItems || menu_system().command_count >= kMenuMaxCommands) return -1;
    menu_item& it = m->items[m->count];
    // Copies at most 39 characters; the last byte stays zero from the item's initialiser and ends
    // a text that was cut.
    std::strncpy(it.text, text ? text : "", kMenuItemText - 1);
    it.enabled = enabled;
    it.check_mark = check_mark;
    it.hot_index = static_cast<int16_t>(hot_index);
    // The item's command is the next free table slot. Separators take a slot too, and a null
    // procedure is stored as menu_nop, so used slots never hold null.
    it.command = static_cast<int16_t>(menu_system().command_count);
    menu_system().commands[menu_system().command_count++] = proc ? proc : menu_nop;
    int w = len_of(it.text);
    if (w > m->width) m->width = static_cast<int16_t>(w);
    return m->count++;
}

void menu_add_accel(menu* m, int item, char letter, int scan) {
    if (!m || item < 0 || item >= m->count) return;
    menu_item& it = m->items[item];
    int n = len_of(it.text);
    // The suffix needs 7 characters and a terminator, so it fits texts of up to 32 characters: 32
    // + 7 = 39. A longer text stays unchanged, but its accelerator is still registered below.
    if (n + 7 < kMenuItemText) {
        std::memcpy(it.text + n, "  Alt-", 6);
        it.text[n + 6] = letter;
        it.text[n + 7] = 0;
    }
    int w = len_of(it.text);
    if (w > m->width) m->width = static_cast<int16_t>(w);
    MenuSystem& ms = menu_system();
    if (ms.accel_count < kMenuMaxAccels) ms.accels[ms.accel_count++] = {scan, it.command};
}

void menu_attach(menu* m, menu* submenu, int item) {
    if (!m || item < 0 || item >= m->count) return;
    menu_item& it = m->items[item];
    // Uses the width reached so far, so add the menu's items and accelerators before attaching. In
    // a menu of width 20, a shorter item is padded to 19 and the mark lands in the twentieth
    // column.
    pad_to(it, m->width - 1);
    int n = len_of(it.text);
    if (n < kMenuItemText - 1) {
        it.text[n] = static_cast<char>(kSubmenuMark);
        it.text[n + 1] = 0;
    }
    it.has_submenu = 1;
    it.submenu = submenu;
    // The owner's own procedure is dropped: menu_pull opens the submenu instead of choosing the
    // item, and menu_hotkey passes over entries that lead to menu_nop.
    menu_system().commands[it.command] = menu_nop;
}

// Separators are left alone because separator() recognises only the exact text "-"; padding would
// turn them into ordinary items.
void menu_pad(menu* m) {
    if (!m) return;
    for (int i = 0; i < m->count; ++i)
        if (!m->items[i].separator()) pad_to(m->items[i], m->width);
}

void menu_bar_add(menu_bar* bar, const char* title, int alt_scan, menu* m) {
    if (!bar || bar->count >= kMenuMaxTitles) return;
    auto* t = new menu_title;
    std::strncpy(t->text, title ? title : "", kMenuTitleText - 1);
    t->length = static_cast<int16_t>(len_of(t->text));
    t->alt_scan = static_cast<int16_t>(alt_scan);
    if (bar->count == 0) {
        t->col = 2;
    } else {
        const menu_title* prev = bar->titles[bar->count - 1];
        // Two columns are added so that each title has a blank cell on both sides. "File" at
        // column 2 covers 2 to 5, its blanks are 1 and 6, and the next title starts at 8 with its
        // blank at 7.
        t->col = static_cast<int16_t>(prev->col + prev->length + 2);
    }
    bar->titles[bar->count] = t;
    bar->menus[bar->count] = m;
    ++bar->count;
}

void menu_set_check(menu* m, int item, bool on) {
    if (m && item >= 0 && item < m->count) m->items[item].check_mark = on;
}

int menu_command_count() { return menu_system().command_count; }

int menu_command_of(menu* m, int item) {
    if (!m || item < 0 || item >= m->count) return -1;
    return m->items[item].command;
}

// An index outside the table, -1 included, gives menu_nop, so callers can compare or call the
// result without a null check.
menu_proc menu_command_proc(int command) {
    if (command < 0 || command >= menu_system().command_count) return menu_nop;
    return menu_system().commands[command];
}

int menu_title_at(int col) {
    if (!menu_system().bar) return -1;
    for (int i = 0; i < menu_system().bar->count; ++i) {
        const menu_title* t = menu_system().bar->titles[i];
        // The blanks on both sides count as part of the title: "File" at column 2 answers to
        // columns 1 to 6.
        if (col >= t->col - 1 && col <= t->col + t->length) return i;
    }
    return -1;
}

int menu_title_for_scan(int scan) {
    // Scan 0 marks a title without an Alt key, so it must not match here.
    if (!menu_system().bar || scan <= 0) return -1;
    for (int i = 0; i < menu_system().bar->count; ++i)
        if (menu_system().bar->titles[i]->alt_scan == scan) return i;
    return -1;
}

int menu_accel_command(int scan) {
    for (int i = 0; i < menu_system().accel_count; ++i)
        if (menu_system().accels[i].scan == scan) return menu_system().accels[i].command;
    return -1;
}

// Draws the title with its two blanks. The first letter is set off only for titles after index 0:
// when selected on a monitor that is not colour, or when unselected on an active bar.
void menu_draw_title(int index, bool active, bool selected) {
    if (!menu_system().bar || index < 0 || index >= menu_system().bar->count) return;
    const menu_title* t = menu_system().bar->titles[index];
    int col = t->col;
    if (selected) {
        bios_write_n(0, col - 1, ' ', attr_normal(), 1);
        for (int i = 0; i < t->length; ++i)
            bios_write_n(0, col + i, static_cast<uint8_t>(t->text[i]), attr_normal(), 1);
        bios_write_n(0, col + t->length, ' ', attr_normal(), 1);
        if (live_monitor_type() != kMonitorColor && index > 0)
            bios_write_n(0, col, static_cast<uint8_t>(t->text[0]), attr_bar(), 1);
        return;
    }
    bios_write_n(0, col - 1, ' ', attr_bar(), 1);
    for (int i = 0; i < t->length; ++i)
        bios_write_n(0, col + i, static_cast<uint8_t>(t->text[i]), attr_bar(), 1);
    bios_write_n(0, col + t->length, ' ', attr_bar(), 1);
    if (active && index > 0)
        bios_write_n(0, col, static_cast<uint8_t>(t->text[0]), attr_bar_hot(), 1);
}

void menu_draw_bar_state(bool active, int selected) {
    if (!menu_system().bar) return;
    for (int i = 0; i < menu_system().bar->count; ++i) menu_draw_title(i, active, i == selected);
}

// With -1 no index matches, so no title is drawn selected.
void menu_draw_bar() { menu_draw_bar_state(false, -1); }

// Records the command before running it, so last_command is set even for a menu_nop entry. A
// dispatch hook replaces the procedure entirely.
void menu_run_command(int command) {
    menu_state().last_command = command;
    if (menu_hooks().dispatch) {
        menu_hooks().dispatch(command);
        return;
    }
    menu_proc p = menu_command_proc(command);
    if (p != menu_nop) p();
}
