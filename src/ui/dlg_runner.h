// One modal dialog from opening to closing: the window at the dialog's
// remembered position with its title and texts, the controls drawn, the
// mouse shown, then dlg_run again and again, each result handed to the
// owner's handler for it, until a handler closes the dialog. The Help
// button shows its topic with the title dimmed meanwhile.
#pragma once

#include <functional>
#include <vector>

#include "ui/dlg.h"

// What a handler wants done after its result.
enum class DlgNext { Stay, Close };

using DlgHandler = std::function<DlgNext(wn_window* w, int result)>;

// The handler of one result: a control's index, or kDlgEsc.
struct DlgAction {
    int result;
    DlgHandler handler;
};

struct DlgSpec {
    int width = 0, height = 0;    // inside size of the window
    const char* title = nullptr;  // in attr_hot(); none when null
    // Where the window opens: the dialog's remembered row/col (moved to fit
    // the screen first when `fit`), unless a row and column are given here.
    int row = -1, col = -1;
    bool fit = false;
    // Where it opens when it does not fit there; none when negative.
    int fallback_row = -1, fallback_col = -1;
    int focus = -1;  // the control focused once drawn; -1 keeps the dialog's
    // After opening, before drawing (mouse shown): false closes the window
    // again and the dialog does not run.
    std::function<bool(wn_window*)> prepare;
    // The texts around the controls, with the mouse hidden, before dlg_draw.
    std::function<void(wn_window*)> draw;
    // Once drawn and the mouse shown, before the first dlg_run.
    std::function<void(wn_window*)> shown;
    int help = -1;  // the Help button's index; -1 none
    const char* help_topic = nullptr;
    std::function<void(const char* topic)> show_help;  // none: help_show_topic
    std::vector<DlgAction> actions;
    DlgHandler otherwise;  // results without an action; none: they close
    // After each result the dialog stays open for.
    std::function<void(wn_window*)> after;
    // Just before the window closes, with the mouse hidden.
    std::function<void(wn_window*)> closing;
    bool reset_after = false;  // dlg_reset_state once closed
};

// Runs the dialog; returns the result that closed it, kDlgNoWindow when the
// window could not open or `prepare` refused. The dialog's row/col take the
// window's place when it is not where it was asked to open (the user moved
// it, or it opened at the fallback).
int dlg_run_dialog(dlg_dialog* d, const DlgSpec& spec);
