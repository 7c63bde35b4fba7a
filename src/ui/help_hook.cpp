#include "ui/help_hook.h"

namespace {
help_topic_fn g_fn = nullptr;
}

void set_help_topic_fn(help_topic_fn fn) { g_fn = fn; }

void show_help_topic(const char* topic) {
    if (g_fn) g_fn(topic);
}
