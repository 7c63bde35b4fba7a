// The menu bar on row 0, its pull-down menus and cascading submenus, the
// command table and the Alt-key accelerators. The tree itself (which names
// every command's owner) is built by the program at start-up.
//
// Entry points for the main loop:
//   void menu_run(int title, MenuOpen how);  // title 1 = File after a lone Alt
//   int  menu_hotkey(int scan);              // 1 when an accelerator ran
//   int  menu_title_at(int col);             // title under a row-0 column, -1 none
//   int  menu_title_for_scan(int scan);      // title opened by Alt+scan, -1 none
//   void menu_draw_bar();                    // titles in the bar attribute
#pragma once

#include <cstdint>

using menu_proc = void (*)();

// The Alt key's latch and the bar's pending request, shared by the main loop
// (which watches Alt go down and up) and the bar (which marks a press as
// used by a shortcut, so that its release does not open the bar).
struct MenuLatch {
    bool alt_latch = false;   // Alt seen down and not yet released
    bool alt_consumed = false;
    bool menu_requested = false;
    bool mouse_menu = false;
    int menu_title = 1;       // title the bar opens on, 1 = File
};
MenuLatch& menu_latch();

inline constexpr int kMenuMaxTitles = 10;
inline constexpr int kMenuMaxItems = 15;
inline constexpr int kMenuItemText = 40;
inline constexpr int kMenuTitleText = 30;
inline constexpr int kMenuMaxCommands = 100;  // the tree needs 75
inline constexpr int kMenuMaxAccels = 16;     // the tree needs 10
inline constexpr uint8_t kSubmenuMark = 16;
inline constexpr uint8_t kCheckMark = 251;

struct menu;

struct menu_item {
    char text[kMenuItemText] = {};
    uint8_t enabled = 1;  // 0 only for separators
    uint8_t check_mark = 0;
    int16_t hot_index = 0;
    int16_t command = -1;  // index into the command table
    uint8_t has_submenu = 0;
    menu* submenu = nullptr;
    bool separator() const { return text[0] == '-' && text[1] == 0; }
};

struct menu {
    int16_t count = 0;
    int16_t width = 0;  // length of the longest item text
    menu_item items[kMenuMaxItems];
};

struct menu_title {
    char text[kMenuTitleText] = {};
    int16_t col = 0;     // first column on row 0
    int16_t length = 0;
    int16_t alt_scan = 0;  // 0 none
};

struct menu_bar {
    int16_t count = 0;
    menu_title* titles[kMenuMaxTitles] = {};
    menu* menus[kMenuMaxTitles] = {};
};

// Building.
menu_bar* menu_bar_create();  // also becomes the bar menu_run works on
menu* menu_create();
// Appends an item and its command-table entry; returns the item's index or -1.
int menu_add_item(menu* m, const char* text, bool enabled, bool check_mark, int hot_index,
                  menu_proc proc);
// Appends "  Alt-" and the letter to the item's text and adds an accelerator.
void menu_add_accel(menu* m, int item, char letter, int scan);
// Pads the item to width - 1, appends the submenu mark, makes it the owner.
void menu_attach(menu* m, menu* submenu, int item);
void menu_pad(menu* m);
void menu_bar_add(menu_bar* bar, const char* title, int alt_scan, menu* m);
void menu_set_bar(menu_bar* bar);
// Frees a bar built after every other (a temporary tree) with its titles,
// menus and their submenus, and takes its commands and accelerators off the end of the tables.
void menu_bar_free(menu_bar* bar);
menu_bar* menu_current_bar();
void menu_nop();

// Running.
enum class MenuOpen {
    Bar,    // lone Alt (or F12): the bar on the title, no pull-down
    ByAlt,  // Alt with the title's letter: pulled down, the release of Alt keeps it
    Mouse,  // the button went down on the title and is still held
};
void menu_run(int title, MenuOpen how = MenuOpen::Bar);
int menu_hotkey(int scan);
void menu_set_check(menu* m, int item, bool on);
int menu_title_at(int col);
int menu_title_for_scan(int scan);
void menu_draw_bar();

// What the bar needs from the rest of the program.
struct MenuHooks {
    menu_proc help_index = nullptr;    // "h" on the bar
    menu_proc clear_screen = nullptr;  // the Clear Screen command (no cursor restore after it)
    menu_proc reactivate = nullptr;    // the terminal (or chat) window takes the cursor back
    // When set, runs a command in place of its procedure (tests record).
    void (*dispatch)(int command) = nullptr;
};
MenuHooks& menu_hooks();

// State the tests look at.
struct MenuState {
    int current = 0;   // menu_current
    int pending = -1;  // accelerator command found while the bar was active
    bool by_alt = false;
    int last_command = -1;  // command index menu_run last ran, -1 none
};
MenuState& menu_state();
int menu_command_count();
int menu_command_of(menu* m, int item);
menu_proc menu_command_proc(int command);
