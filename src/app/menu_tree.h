// The program's tree of commands: the five menus of the bar with every item,
// hot letter, accelerator and owner, built from one table, and the
// long-lived dialogs built with them.
//
// The program's wiring (wire_program) calls, once, after wn_begin:
//   void menu_build();
// Owners that show their state with a check mark call:
//   void menu_tree_check(Cmd which, bool on);
#pragma once

#include "app/commands.h"
#include "ui/menu.h"

void menu_build();

void menu_tree_check(Cmd which, bool on);
bool menu_tree_checked(Cmd which);

// The menus, for tests and owners.
struct MenuTree {
    menu_bar* bar = nullptr;
    menu* system = nullptr;  // the diamond
    menu* file = nullptr;
    menu* send = nullptr;
    menu* receive = nullptr;
    menu* edit = nullptr;
    menu* editor = nullptr;
    menu* setup = nullptr;
    menu* services = nullptr;
    menu* macros = nullptr;
    menu* connect = nullptr;
};
const MenuTree& menu_tree();
