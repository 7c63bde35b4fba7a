/*
 * Reads and sets the chat mode flag kept in the context.
 */
#include "term/chat_flag.h"

#include "term/context.h"

bool chat_mode_active() { return term::context().chat_mode; }
void set_chat_mode_active(bool on) { term::context().chat_mode = on; }
