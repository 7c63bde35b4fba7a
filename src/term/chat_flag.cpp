/*
 * Keeps the chat flag and its end procedure in the terminal context; an installed procedure must
 * clear the flag itself.
 */
#include "term/chat_flag.h"

#include "term/context.h"

bool chat_mode_active() { return term::context().chat_mode; }
void set_chat_mode_active(bool on) { term::context().chat_mode = on; }

void chat_mode_end() {
    term::Context& c = term::context();
    if (c.chat_end) {
        c.chat_end();
    } else {
        c.chat_mode = false;
    }
}

void set_chat_end_hook(void (*end)()) { term::context().chat_end = end; }
