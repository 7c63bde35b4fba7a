// Whether chat mode is on: the one lasting state that changes the main
// loop. Chat mode itself sets it; the emulation choices that chat mode
// cannot work with read it and refuse with kChatVtRefusal.
#pragma once

bool chat_mode_active();
void set_chat_mode_active(bool on);

inline constexpr const char* kChatVtRefusal =
    "Chat Mode not compatible with vt100 or vt102 emulations.";
