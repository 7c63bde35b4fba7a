// The phone list: the entries of phone.lst in file order, loading and
// saving, sorting, and the text of a list line.
//
//   int  pl_dialog();                        // the menu command "Phone List..."
//   int  pl_entry_dialog(phone_entry* e);    // 1 accepted, 0 cancelled
//   void pl_sort_dialog();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dial/phone_entry.h"
#include "settings/emulation.h"

struct wn_window;

struct PhoneList {
    std::vector<phone_entry> entries;
    bool loaded = false;  // read once per run, never cleared
};
PhoneList& phone_list();

// Whole records of a file image, in order; a short tail is dropped.
std::vector<phone_entry> pl_parse(const uint8_t* bytes, size_t size);
// The file image of entries: their bytes as they are (the reserved and
// link bytes of a loaded entry as they were read, zero in a new one).
std::string pl_image(const std::vector<phone_entry>& entries);

// Where the list lives: phone.lst in the help directory (an existing file
// of that name in any letter case is the one used).
std::string pl_path();
// The most entries loaded: as many as the list control counts (32767);
// the records of a longer file past them are not read.
inline constexpr size_t kPhoneListMaxEntries = 32767;
inline constexpr size_t kPhoneListMaxBytes = kPhoneListMaxEntries * kPhoneEntrySize;
// Reads phone.lst into the list and sets the loaded flag; a missing or
// unreadable file, or anything but a regular file, gives an empty list.
void pl_load();
// Rewrites phone.lst through a temporary file renamed over it, so a failed
// write leaves the old file whole; silent when it cannot be written.
// True when written.
bool pl_save();

enum class PlOrder { NameAscending, NameDescending, Number };
// Stable insertion sort; names and numbers compare byte-wise with only the
// letters A to Z folded to lower case.
void pl_sort(std::vector<phone_entry>& entries, PlOrder order);
int pl_compare(const std::string& a, const std::string& b);

// " %-17s %-12s %-22s": name and number cut to 17 and 12 characters, then
// the entry's line-settings text.
std::string pl_line_text(const phone_entry& e);
// The list control's line drawing: state -1 normal, 0 title, 1 highlight.
void pl_draw_line(wn_window* w, int row, int col, int line, int state);

// The Phone List, entry and sort dialogs.
// What the dial or the entry's script returned, else 0.
int pl_dialog();
int pl_entry_dialog(phone_entry* e);
void pl_sort_dialog();

// Terminal names the entry dialog offers (ANSI to VT102).
inline constexpr int kPlTerminals = kEmulationChoices;
