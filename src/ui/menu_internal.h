// Pieces of the menu mechanism shared between its files.
#pragma once

#include <vector>

#include "ui/menu.h"

// The menu mechanism's state: the current bar, the hooks. Whoever creates a
// bar frees it.
struct MenuSystem {
    menu_bar* bar = nullptr;
    MenuHooks hooks;
    MenuState state;
};
MenuSystem& menu_system();

// Every menu a bar reaches, its pull-downs and their submenus, each once.
std::vector<menu*> menu_all(const menu_bar* bar);
// The item of the current bar that Alt with scan runs, null when none.
const menu_item* menu_accel_item(int scan);
void menu_draw_title(int index, bool active, bool selected);
void menu_draw_bar_state(bool active, int selected);
// Runs an item's command (through the tests' dispatch when set).
void menu_run_item(const menu_item& item);

// What a pull-down ended with.
struct PullResult {
    enum Kind { Chosen, Nothing, CloseAll, Left, Right, Title, Deselect, Pending } kind = Nothing;
    int title = -1;                   // Title
    const menu_item* item = nullptr;  // Chosen, Pending
};
PullResult menu_pull(menu* m, int row, int col, bool is_submenu);
