/*
 * Keeps the help procedure in the UI context and forwards topics to it.
 */
#include "ui/help_hook.h"

#include "ui/context.h"

void set_help_topic_fn(help_topic_fn fn) { ui::context().help.show_topic = fn; }

void show_help_topic(const char* topic) {
    if (help_topic_fn fn = ui::context().help.show_topic) fn(topic);
}
