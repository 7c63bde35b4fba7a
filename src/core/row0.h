// Row 0: the menu bar, the status area and the line-settings text.
#pragma once

// Fills row 0 in the bar attribute, draws the titles and the line settings.
void row0_draw();
// Redraws the line-settings text at column 57 from the live settings.
void row0_line_settings();
// The 14-cell status area (columns 42 to 55).
void row0_status(const char* text);
// An error the user must see.
void row0_error(const char* text);
