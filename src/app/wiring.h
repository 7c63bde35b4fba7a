// The one place where the layers are connected: start-up (and the tests'
// program rig) calls wire_program once, after wn_begin. It builds the menu
// tree with the long-lived dialogs and installs every seam through which a
// lower layer calls up into a higher one.
#pragma once

void wire_program();
