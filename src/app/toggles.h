// The commands that turn a state on and off and show it with their check
// mark in the File menu: Capture Text and Toggle Printer.
#pragma once

// Capture Text: off when on; when off, the file is asked for in the
// " Capture Text " file dialog and capture starts into it.
void capture_text_toggle();
// Capture ended by itself (a write failed): the check mark goes off.
void capture_stopped();
// Toggle Printer: printer echo off, or (after a printer check) on.
void printer_toggle();
