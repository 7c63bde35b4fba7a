// How the dialogs reach the help viewer: its owner installs the procedure
// that shows a topic by title (null shows the index). Until then the
// " Help " buttons do nothing.
#pragma once

using help_topic_fn = void (*)(const char* topic);
void set_help_topic_fn(help_topic_fn fn);
void show_help_topic(const char* topic);
