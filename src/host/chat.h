// Chat mode: the terminal keeps rows 1 to 19, the operator's message is
// composed on rows 21 to 24 and sent with Enter.
//
// Menu command:
//   void chat_toggle();   // "Chat Mode" (Alt-T, the /t switch)
#pragma once

#include <cstdint>

void chat_toggle();
// Ends chat mode when it is on (host mode starting, the dialer choosing a
// VT emulation).
void chat_off();
// A typed character while chat mode is on.
void chat_key(uint8_t c);
// An extended key while chat mode is on: 1 when chat mode took it.
int chat_special_key(uint8_t scan);
// The chat with a host-mode caller (the operator's Alt-T, or a page
// answered).
void chat_host();
// The caller's "C" command: the operator is paged up to 10 times.
void chat_page_operator();

// Told whenever chat mode goes on or off (the menu's check mark follows).
void chat_set_changed_hook(void (*changed)(bool on));

// The longest message.
inline constexpr int kChatMax = 319;
