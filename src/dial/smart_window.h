// The Smart Mode window of the redial loop: the number, the attempt, the
// elapsed time, the latest status and its Cancel button (a polled dialog).
#pragma once

#include <cstdint>

struct wn_window;
struct dlg_dialog;

class SmartWindow {
public:
    SmartWindow() = default;
    SmartWindow(const SmartWindow&) = delete;
    SmartWindow& operator=(const SmartWindow&) = delete;
    ~SmartWindow() { close(); }

    // False when the window could not open.
    bool open(const char* number);
    void close();
    // Cancel or Esc.
    bool cancel_requested();

    void refresh_elapsed();
    void show_attempt(int n);
    void show_number(const char* number);
    void show_status(const char* text);
    void show_speed(const char* digits);
    // Fourteen columns blanked, then the modem's failure text.
    void show_failure(const char* text);

private:
    void put(int row, int col, const char* text);
    wn_window* win_ = nullptr;
    dlg_dialog* dlg_ = nullptr;
    uint64_t start_ms_ = 0;
};
