// Pieces of the menu mechanism shared between its files.
#pragma once

#include "ui/menu.h"

struct Accel {
    int scan = 0;
    int command = -1;
};

// The menu mechanism's state: the current bar, the command and accelerator
// tables, the hooks. Whoever creates a bar frees it.
struct MenuSystem {
    menu_bar* bar = nullptr;
    menu_proc commands[kMenuMaxCommands] = {};
    int command_count = 0;
    MenuHooks hooks;
    MenuState state;
    Accel accels[kMenuMaxAccels];
    int accel_count = 0;
};
MenuSystem& menu_system();

int menu_accel_command(int scan);  // -1 none
void menu_draw_title(int index, bool active, bool selected);
void menu_draw_bar_state(bool active, int selected);
void menu_run_command(int command);

// What a pull-down ended with.
struct PullResult {
    enum Kind { Chosen, Nothing, CloseAll, Left, Right, Title, Deselect, Pending } kind = Nothing;
    int value = -1;  // command for Chosen, title for Title
};
PullResult menu_pull(menu* m, int row, int col, bool is_submenu);

// Alt key tracking shared by the bar and the pull-downs: returns +1 when Alt
// went down, -1 when it was released, 0 otherwise.
int menu_alt_edge();
