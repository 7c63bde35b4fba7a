// Row 0: the menu bar, the status area and the line-settings text.
#pragma once

// Fills row 0 in the bar attribute, draws the titles and the line settings.
void row0_draw();
// Redraws the line-settings text at column 57 from the live settings; a
// line that has closed or lost carrier shows "offline" in place of the speed.
void row0_line_settings();
// row0_draw in the attributes of now, the status area keeping its text
// (the colours or the monitor type changed).
void row0_repaint();
