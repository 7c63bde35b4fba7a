// Building menus, finding items by command and accelerator, drawing row 0.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/keys.h"
#include "settings/views.h"
#include "ui/attrs.h"
#include "ui/context.h"
#include "ui/menu_internal.h"
#include "ui/wn.h"

namespace {

int len_of(const char* s) { return static_cast<int>(std::strlen(s)); }

// Fills up to width or to the 39 characters the buffer can hold, whichever comes first. Text that
// is already long enough is unchanged, because the closing zero is written back where it was.
void pad_to(menu_item& it, int width) {
    int n = len_of(it.text);
    while (n < width && n < kMenuItemText - 1) it.text[n++] = ' ';
    it.text[n] = 0;
}

}  // namespace

MenuSystem& menu_system() { return ui::context().menus; }
MenuHooks& menu_hooks() { return menu_system().hooks; }
MenuState& menu_state() { return menu_system().state; }

menu_bar* menu_bar_create() {
    auto* b = new menu_bar;
    menu_system().bar = b;
    return b;
}

// Only the pointer changes: the bar set before is not freed here. Null is accepted, and the
// lookups then find nothing.
void menu_set_bar(menu_bar* bar) { menu_system().bar = bar; }
menu_bar* menu_current_bar() { return menu_system().bar; }

menu* menu_create() { return new menu; }

// The result doubles as the work queue. The pull-downs go in first, in bar order, and submenus are
// appended as their owners are reached, so find_item meets an item of a pull-down before one that
// sits only in a submenu.
std::vector<menu*> menu_all(const menu_bar* bar) {
    std::vector<menu*> seen;
    if (!bar) return seen;
    auto visit = [&seen](menu* m) {
        // Without this test a submenu with two owners would be listed twice and menu_bar_free
        // would delete it twice. It also ends the walk if submenus lead back to each other.
        if (m && std::find(seen.begin(), seen.end(), m) == seen.end()) seen.push_back(m);
    };
    for (int i = 0; i < bar->count; ++i) visit(bar->menus[i]);
    // Goes by index and rereads the size, because visit may append to the vector during the loop
    // and so invalidate iterators.
    for (size_t i = 0; i < seen.size(); ++i) {
        const menu* m = seen[i];
        for (int k = 0; k < m->count; ++k)
            if (m->items[k].has_submenu) visit(m->items[k].submenu);
    }
    return seen;
}

void menu_bar_free(menu_bar* bar) {
    if (!bar) return;
    // The list is complete before the first delete, since the walk reads the submenu pointers out
    // of the menus themselves.
    for (menu* m : menu_all(bar)) delete m;
    for (int i = 0; i < bar->count; ++i) delete bar->titles[i];
    if (menu_system().bar == bar) menu_system().bar = nullptr;
    delete bar;
}

int menu_add_item(menu* m, const char* text, int hot_index, MenuCommand command, menu_proc proc) {
    if (!m || m->count >= kMenuMaxItems) return -1;
    menu_item& it = m->items[m->count];
    // Copies at most 39 characters. A fresh item's text is all zeros, so the last byte still ends
    // a string that was cut.
    std::strncpy(it.text, text ? text : "", kMenuItemText - 1);
    it.hot_index = static_cast<int16_t>(hot_index);
    it.command = command;
    it.proc = proc;
    int w = len_of(it.text);
    // The width only ever grows here. Padding, the submenu mark's column and the window size in
    // menu_pull are all worked out from it.
    if (w > m->width) m->width = static_cast<int16_t>(w);
    return m->count++;
}

int menu_add_separator(menu* m) {
    int i = menu_add_item(m, "-", 0, kNoCommand, nullptr);
    if (i >= 0) m->items[i].enabled = 0;
    return i;
}

void menu_add_accel(menu* m, int item, uint8_t letter_scan) {
    char letter = static_cast<char>(std::toupper(platform::letter_of_alt_scan(letter_scan)));
    if (!m || item < 0 || item >= m->count || letter == 0) return;
    menu_item& it = m->items[item];
    int n = len_of(it.text);
    // The suffix needs seven characters and the closing zero: "Open" with the letter O becomes
    // "Open  Alt-O", 11 long. When it does not fit, the text stays as it was but the accelerator
    // is still set.
    if (n + 7 < kMenuItemText) {
        std::memcpy(it.text + n, "  Alt-", 6);
        it.text[n + 6] = letter;
        it.text[n + 7] = 0;
    }
    int w = len_of(it.text);
    if (w > m->width) m->width = static_cast<int16_t>(w);
    it.accel = letter_scan;
}

// Call this once the other items and their accelerators are in, since the mark's column comes from
// the width so far. With width 12, a text of 5 is padded to 11 and the mark takes index 11.
void menu_attach(menu* m, menu* submenu, int item) {
    if (!m || item < 0 || item >= m->count) return;
    menu_item& it = m->items[item];
    pad_to(it, m->width - 1);
    int n = len_of(it.text);
    if (n < kMenuItemText - 1) {
        it.text[n] = static_cast<char>(kSubmenuMark);
        it.text[n + 1] = 0;
    }
    it.has_submenu = 1;
    it.submenu = submenu;
    // With no procedure, menu_hotkey will not run the owner of a submenu.
    it.proc = nullptr;
}

// Separators are skipped because separator() recognises exactly "-"; a padded one would turn into
// an ordinary item.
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
        // Leaves room for the blank that menu_draw_title puts on both sides of a title. "File" at
        // column 2 with length 4 puts the next title at 8, with blanks at 6 and 7.
        t->col = static_cast<int16_t>(prev->col + prev->length + 2);
    }
    bar->titles[bar->count] = t;
    bar->menus[bar->count] = m;
    ++bar->count;
}

namespace {

// The first item of the bar's menus for which pred holds, null when none.
template <class Pred>
menu_item* find_item(const menu_bar* bar, Pred pred) {
    for (menu* m : menu_all(bar))
        for (int i = 0; i < m->count; ++i)
            if (pred(m->items[i])) return &m->items[i];
    return nullptr;
}

}  // namespace

void menu_set_check(menu_bar* bar, MenuCommand command, bool on) {
    // Separators carry kNoCommand too, so without this test the search could stop at one of them.
    if (command == kNoCommand) return;
    // Marks only the first item with the command. menu_checked searches the same way, so both look
    // at the same item.
    if (menu_item* it = find_item(bar, [command](const menu_item& i) { return i.command == command; }))
        it->check_mark = on;
}

bool menu_checked(const menu_bar* bar, MenuCommand command) {
    if (command == kNoCommand) return false;
    const menu_item* it = find_item(bar, [command](const menu_item& i) { return i.command == command; });
    return it && it->check_mark;
}

int menu_command_count() {
    int n = 0;
    for (const menu* m : menu_all(menu_system().bar)) n += m->count;
    return n;
}

menu_proc menu_command_proc(MenuCommand command) {
    if (command == kNoCommand) return nullptr;
    const menu_item* it =
        find_item(menu_system().bar, [command](const menu_item& i) { return i.command == command; });
    return it ? it->proc : nullptr;
}

const menu_item* menu_accel_item(int scan) {
    // Items without an accelerator hold 0, so a scan of 0 would match the first of them.
    if (scan <= 0) return nullptr;
    return find_item(menu_system().bar, [scan](const menu_item& i) { return i.accel == scan; });
}

int menu_title_at(int col) {
    if (!menu_system().bar) return -1;
    for (int i = 0; i < menu_system().bar->count; ++i) {
        const menu_title* t = menu_system().bar->titles[i];
        // The blanks around a title belong to it: "File" at column 2 answers to columns 1 to 6.
        if (col >= t->col - 1 && col <= t->col + t->length) return i;
    }
    return -1;
}

int menu_title_for_scan(int scan) {
    if (!menu_system().bar || scan <= 0) return -1;
    for (int i = 0; i < menu_system().bar->count; ++i)
        if (menu_system().bar->titles[i]->alt_scan == scan) return i;
    return -1;
}

void menu_draw_title(int index, bool active, bool selected) {
    if (!menu_system().bar || index < 0 || index >= menu_system().bar->count) return;
    const menu_title* t = menu_system().bar->titles[index];
    int col = t->col;
    if (selected) {
        bios_write_n(0, col - 1, ' ', attr_normal(), 1);
        for (int i = 0; i < t->length; ++i)
            bios_write_n(0, col + i, static_cast<uint8_t>(t->text[i]), attr_normal(), 1);
        bios_write_n(0, col + t->length, ' ', attr_normal(), 1);
        // Off a colour monitor the selected title keeps its first letter in the bar attribute.
        // Title 0 is left out, as it is for the hot letter below.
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

void menu_draw_bar() { menu_draw_bar_state(false, -1); }

void menu_run_item(const menu_item& item) {
    // Recorded before anything runs, so it is set even when dispatch takes over or the item has no
    // procedure.
    menu_state().last_command = item.command;
    if (menu_hooks().dispatch) {
        menu_hooks().dispatch(item.command);
        return;
    }
    if (item.proc) item.proc();
}

// restore_cursor reads this after the command returns; run_saved and menu_run clear it beforehand.
void menu_leave_cursor() { menu_state().cursor_left = true; }
