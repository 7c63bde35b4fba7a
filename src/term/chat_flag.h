// Whether chat mode is on: the one lasting state that changes the main
// loop. Chat mode itself sets it; the emulation choices that chat mode
// cannot work with read it and refuse with kChatVtRefusal.
#pragma once

bool chat_mode_active();
void set_chat_mode_active(bool on);
// Ends chat mode as chat mode itself does (its window closed, the terminal
// given back its rows); the program installs chat's end procedure, and
// without one only the flag is cleared.
void chat_mode_end();
void set_chat_end_hook(void (*end)());

inline constexpr const char* kChatVtRefusal =
    "Chat Mode not compatible with vt100 or vt102 emulations.";
