// The terminal emulations, as the setup record and the phone list store
// them (a 16-bit number), and the questions the program asks of one.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/choice.h"

// The stored numbers. FAX is a value a record may hold but no list offers;
// a number outside 0..5 (a damaged phone list entry) is none of them, and
// runs as TTY does.
enum class Emulation : int16_t { Ansi = 0, Tty = 1, Vt100 = 2, Vt52 = 3, Vt102 = 4, Fax = 5 };

// The emulations the Terminal Options and phone entry lists offer, in list
// order: Ansi to Vt102 (a list line is the stored number).
inline constexpr int kEmulationChoices = 5;

constexpr Emulation emulation_of(int stored) { return static_cast<Emulation>(stored); }
constexpr int16_t stored_emulation(Emulation e) { return static_cast<int16_t>(e); }
// A number that is one of the six.
constexpr bool emulation_known(int stored) {
    return stored >= stored_emulation(Emulation::Ansi) && stored <= stored_emulation(Emulation::Fax);
}

// VT100, VT52 or VT102: the VT interpreter reads the line.
constexpr bool is_vt(Emulation e) {
    return e == Emulation::Vt100 || e == Emulation::Vt52 || e == Emulation::Vt102;
}
// VT100 or VT102: the DEC keys and keypad, new line mode on Enter, the
// VT100/102 Setup dialog, and no chat mode beside it.
constexpr bool is_vt1xx(Emulation e) { return e == Emulation::Vt100 || e == Emulation::Vt102; }

// The emulations by name (any case), for --emulation= and korvex.conf.
inline constexpr ChoiceWord kEmulationWords[] = {
    {"ansi", static_cast<int>(Emulation::Ansi)},   {"tty", static_cast<int>(Emulation::Tty)},
    {"vt100", static_cast<int>(Emulation::Vt100)}, {"vt52", static_cast<int>(Emulation::Vt52)},
    {"vt102", static_cast<int>(Emulation::Vt102)},
};
inline bool emulation_parse(std::string_view word, Emulation* out) {
    int v = 0;
    if (!choice_parse(kEmulationWords, word, &v)) return false;
    *out = emulation_of(v);
    return true;
}
