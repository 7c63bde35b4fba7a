// The menu bar on row 0, its pull-down menus and cascading submenus, each
// item with its command, procedure and Alt-key accelerator. The tree itself
// (which names every command and its owner) is built by the program at
// start-up.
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
inline constexpr uint8_t kSubmenuMark = 16;
inline constexpr uint8_t kCheckMark = 251;

// A command as the tree names it. The mechanism keeps it with its item and
// hands it back (the last command run, the tests' dispatch, check marks)
// but gives it no meaning of its own.
using MenuCommand = int;
inline constexpr MenuCommand kNoCommand = -1;

struct menu;

struct menu_item {
    char text[kMenuItemText] = {};
    uint8_t enabled = 1;  // 0 only for separators
    uint8_t check_mark = 0;
    int16_t hot_index = 0;
    MenuCommand command = kNoCommand;
    menu_proc proc = nullptr;  // null: nothing to run (a separator, a submenu's owner)
    uint8_t accel = 0;         // Alt with this letter key (platform::scan) runs it; 0 none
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
// Appends an item that runs proc as command; returns the item's index or -1.
int menu_add_item(menu* m, const char* text, int hot_index, MenuCommand command, menu_proc proc);
int menu_add_separator(menu* m);
// Appends "  Alt-" and the key's letter to the item's text: Alt with the
// letter key (platform::scan::A..Z) runs the item's command.
void menu_add_accel(menu* m, int item, uint8_t letter_scan);
// Pads the item to width - 1, appends the submenu mark, makes it the owner.
void menu_attach(menu* m, menu* submenu, int item);
void menu_pad(menu* m);
// A title of the bar; Alt with alt_scan (a letter key, 0 none) pulls it down.
void menu_bar_add(menu_bar* bar, const char* title, int alt_scan, menu* m);
void menu_set_bar(menu_bar* bar);
// Frees a bar with its titles, menus and their submenus.
void menu_bar_free(menu_bar* bar);
menu_bar* menu_current_bar();

// Running.
enum class MenuOpen {
    Bar,    // lone Alt (or F12): the bar on the title, no pull-down
    ByAlt,  // Alt with the title's letter: pulled down, the release of Alt keeps it
    Mouse,  // the button went down on the title and is still held
};
void menu_run(int title, MenuOpen how = MenuOpen::Bar);
int menu_hotkey(int scan);
int menu_title_at(int col);
int menu_title_for_scan(int scan);
void menu_draw_bar();
// Called by a command that placed the cursor itself (Clear Screen): the bar
// then leaves it there and puts back only its shape.
void menu_leave_cursor();

// The check marks of a bar's items, by command.
void menu_set_check(menu_bar* bar, MenuCommand command, bool on);
bool menu_checked(const menu_bar* bar, MenuCommand command);

// What the bar needs from the rest of the program.
struct MenuHooks {
    menu_proc help_index = nullptr;  // "h" on the bar
    // When set, runs a command in place of its procedure (tests record).
    void (*dispatch)(MenuCommand command) = nullptr;
};
MenuHooks& menu_hooks();

// State the tests look at.
struct MenuState {
    int current = 0;  // menu_current
    const menu_item* pending = nullptr;  // accelerator found while the bar was active
    bool by_alt = false;
    MenuCommand last_command = kNoCommand;  // the command menu_run last ran
    bool cursor_left = false;  // the running command placed the cursor (menu_leave_cursor)
};
MenuState& menu_state();
// The items the current bar reaches (separators too), each menu once.
int menu_command_count();
// The procedure of a command of the current bar, null when there is none.
menu_proc menu_command_proc(MenuCommand command);
