// The Macro Keys, Network Numbers and Account Information dialogs. Each
// edits the live settings; " Save " also writes them to the setup record
// and the setup file.
//
// Menu commands:
//   void cfg_macro_keys(int set);   // Macro Keys > "Set 1..." (1), "Set 2..." (2)
//   void cfg_network_numbers();     // Services > "Network Numbers..."
//   void cfg_account_info();        // Services > "Account Information..."
#pragma once

#include "settings/views.h"

struct dlg_dialog;

// The texts and script flags of F1..F5 (set 1) or F6..F10 (set 2).
void cfg_macro_keys(int set);
// The packet networks' access numbers.
void cfg_network_numbers();
// The online-service accounts; the password fields show asterisks.
void cfg_account_info();

// The three open where they were last left in this session: the dialog's
// place becomes the live remembered one.
void cfg_remember_pos(const dlg_dialog* d, DialogPos which);
