// Building menus, the command and accelerator tables, drawing row 0.
#include <cstring>

#include "settings/setup.h"
#include "ui/attrs.h"
#include "ui/menu_internal.h"
#include "ui/wn.h"

namespace {

menu_bar* g_bar = nullptr;
menu_proc g_commands[kMenuMaxCommands] = {};
int g_command_count = 0;
MenuHooks g_hooks;
MenuState g_state;

int len_of(const char* s) { return static_cast<int>(std::strlen(s)); }

void pad_to(menu_item& it, int width) {
    int n = len_of(it.text);
    while (n < width && n < kMenuItemText - 1) it.text[n++] = ' ';
    it.text[n] = 0;
}

}  // namespace

Accel g_accels[kMenuMaxAccels];
int g_accel_count = 0;

MenuHooks& menu_hooks() { return g_hooks; }
MenuState& menu_state() { return g_state; }
void menu_nop() {}

menu_bar* menu_bar_create() {
    auto* b = new menu_bar;
    g_bar = b;
    return b;
}

void menu_set_bar(menu_bar* bar) { g_bar = bar; }
menu_bar* menu_current_bar() { return g_bar; }

menu* menu_create() { return new menu; }

void menu_bar_free(menu_bar* bar) {
    if (!bar) return;
    int first = g_command_count;
    menu* seen[kMenuMaxTitles] = {};
    int n = 0;
    for (int i = 0; i < bar->count; ++i) {
        menu* m = bar->menus[i];
        delete bar->titles[i];
        bool dup = false;
        for (int k = 0; k < n; ++k) dup = dup || seen[k] == m;
        if (!m || dup) continue;
        seen[n++] = m;
        for (int k = 0; k < m->count; ++k)
            if (m->items[k].command >= 0 && m->items[k].command < first) first = m->items[k].command;
    }
    for (int k = 0; k < n; ++k) delete seen[k];
    g_command_count = first;
    while (g_accel_count > 0 && g_accels[g_accel_count - 1].command >= first) --g_accel_count;
    if (g_bar == bar) g_bar = nullptr;
    delete bar;
}

int menu_add_item(menu* m, const char* text, bool enabled, bool check_mark, int hot_index,
                  menu_proc proc) {
    if (!m || m->count >= kMenuMaxItems || g_command_count >= kMenuMaxCommands) return -1;
    menu_item& it = m->items[m->count];
    std::strncpy(it.text, text ? text : "", kMenuItemText - 1);
    it.enabled = enabled;
    it.check_mark = check_mark;
    it.hot_index = static_cast<int16_t>(hot_index);
    it.command = static_cast<int16_t>(g_command_count);
    g_commands[g_command_count++] = proc ? proc : menu_nop;
    int w = len_of(it.text);
    if (w > m->width) m->width = static_cast<int16_t>(w);
    return m->count++;
}

void menu_add_accel(menu* m, int item, char letter, int scan) {
    if (!m || item < 0 || item >= m->count) return;
    menu_item& it = m->items[item];
    int n = len_of(it.text);
    if (n + 7 < kMenuItemText) {
        std::memcpy(it.text + n, "  Alt-", 6);
        it.text[n + 6] = letter;
        it.text[n + 7] = 0;
    }
    int w = len_of(it.text);
    if (w > m->width) m->width = static_cast<int16_t>(w);
    if (g_accel_count < kMenuMaxAccels) g_accels[g_accel_count++] = {scan, it.command};
}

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
    g_commands[it.command] = menu_nop;
}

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
        t->col = static_cast<int16_t>(prev->col + prev->length + 2);
    }
    bar->titles[bar->count] = t;
    bar->menus[bar->count] = m;
    ++bar->count;
}

void menu_set_check(menu* m, int item, bool on) {
    if (m && item >= 0 && item < m->count) m->items[item].check_mark = on;
}

int menu_command_count() { return g_command_count; }

int menu_command_of(menu* m, int item) {
    if (!m || item < 0 || item >= m->count) return -1;
    return m->items[item].command;
}

menu_proc menu_command_proc(int command) {
    if (command < 0 || command >= g_command_count) return menu_nop;
    return g_commands[command];
}

int menu_title_at(int col) {
    if (!g_bar) return -1;
    for (int i = 0; i < g_bar->count; ++i) {
        const menu_title* t = g_bar->titles[i];
        if (col >= t->col - 1 && col <= t->col + t->length) return i;
    }
    return -1;
}

int menu_title_for_scan(int scan) {
    if (!g_bar || scan <= 0) return -1;
    for (int i = 0; i < g_bar->count; ++i)
        if (g_bar->titles[i]->alt_scan == scan) return i;
    return -1;
}

int menu_accel_command(int scan) {
    for (int i = 0; i < g_accel_count; ++i)
        if (g_accels[i].scan == scan) return g_accels[i].command;
    return -1;
}

void menu_draw_title(int index, bool active, bool selected) {
    if (!g_bar || index < 0 || index >= g_bar->count) return;
    const menu_title* t = g_bar->titles[index];
    int col = t->col;
    if (selected) {
        bios_write_n(0, col - 1, ' ', attr_normal, 1);
        for (int i = 0; i < t->length; ++i)
            bios_write_n(0, col + i, static_cast<uint8_t>(t->text[i]), attr_normal, 1);
        bios_write_n(0, col + t->length, ' ', attr_normal, 1);
        if (live().monitor_type != kMonitorColor && index > 0)
            bios_write_n(0, col, static_cast<uint8_t>(t->text[0]), attr_bar, 1);
        return;
    }
    bios_write_n(0, col - 1, ' ', attr_bar, 1);
    for (int i = 0; i < t->length; ++i)
        bios_write_n(0, col + i, static_cast<uint8_t>(t->text[i]), attr_bar, 1);
    bios_write_n(0, col + t->length, ' ', attr_bar, 1);
    if (active && index > 0)
        bios_write_n(0, col, static_cast<uint8_t>(t->text[0]), attr_bar_hot, 1);
}

void menu_draw_bar_state(bool active, int selected) {
    if (!g_bar) return;
    for (int i = 0; i < g_bar->count; ++i) menu_draw_title(i, active, i == selected);
}

void menu_draw_bar() { menu_draw_bar_state(false, -1); }

void menu_run_command(int command) {
    g_state.last_command = command;
    if (g_hooks.dispatch) {
        g_hooks.dispatch(command);
        return;
    }
    menu_proc p = menu_command_proc(command);
    if (p != menu_nop) p();
}
