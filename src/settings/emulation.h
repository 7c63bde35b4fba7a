// The terminal emulations, as the setup record and the phone list store
// them (a 16-bit number), and the questions the program asks of one.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/choice.h"

// The stored numbers. FAX is a value a record may hold but no list offers;
// a number outside 0..6 (a damaged phone list entry) is none of them, and
// runs as TTY does.
enum class Emulation : int16_t {
    Ansi = 0, Tty = 1, Vt100 = 2, Vt52 = 3, Vt102 = 4, Fax = 5, Xterm = 6
};

// The emulations the Terminal Options and phone entry lists offer, in list
// order: Ansi to Vt102 (whose list line is the stored number), then Xterm.
inline constexpr int kEmulationChoices = 6;
inline constexpr Emulation kEmulationList[kEmulationChoices] = {
    Emulation::Ansi, Emulation::Tty, Emulation::Vt100, Emulation::Vt52, Emulation::Vt102, Emulation::Xterm,
};
// The emulation on a list line (0..kEmulationChoices-1), and the line of one
// (-1 for one no list offers).
constexpr Emulation emulation_at_line(int line) { return kEmulationList[line]; }
constexpr int emulation_line(Emulation e) {
    for (int i = 0; i < kEmulationChoices; ++i)
        if (kEmulationList[i] == e) return i;
    return -1;
}

constexpr Emulation emulation_of(int stored) { return static_cast<Emulation>(stored); }
constexpr int16_t stored_emulation(Emulation e) { return static_cast<int16_t>(e); }
// A number that is one of the seven.
constexpr bool emulation_known(int stored) {
    return stored >= stored_emulation(Emulation::Ansi) && stored <= stored_emulation(Emulation::Xterm);
}

// VT100, VT52, VT102 or Xterm: the VT interpreter reads the line.
constexpr bool is_vt(Emulation e) {
    return e == Emulation::Vt100 || e == Emulation::Vt52 || e == Emulation::Vt102 || e == Emulation::Xterm;
}
// VT100, VT102 or Xterm: the DEC keys and keypad, new line mode on Enter,
// the VT100/102 Setup dialog, and no chat mode beside it.
constexpr bool is_vt1xx(Emulation e) {
    return e == Emulation::Vt100 || e == Emulation::Vt102 || e == Emulation::Xterm;
}

// The emulations by name (any case), for --emulation= and korvex.conf.
inline constexpr ChoiceWord kEmulationWords[] = {
    {"ansi", static_cast<int>(Emulation::Ansi)},   {"tty", static_cast<int>(Emulation::Tty)},
    {"vt100", static_cast<int>(Emulation::Vt100)}, {"vt52", static_cast<int>(Emulation::Vt52)},
    {"vt102", static_cast<int>(Emulation::Vt102)}, {"xterm", static_cast<int>(Emulation::Xterm)},
};
inline bool emulation_parse(std::string_view word, Emulation* out) {
    int v = 0;
    if (!choice_parse(kEmulationWords, word, &v)) return false;
    *out = emulation_of(v);
    return true;
}
