// The Line Buffer viewer (Edit menu, Alt-L).
#pragma once

void lb_view();
// The view index of the viewer's first row (181 shows the last 19 lines).
int& lb_top();
