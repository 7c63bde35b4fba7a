// Internal to the key decoder: the named keys and their BIOS codes with
// each modifier.
#pragma once

#include <cstdint>

#include "platform/keydecode.h"

namespace platform::keydecode {

enum Named : uint8_t {
    Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Center,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    NamedCount
};

// A named key with modifiers into a decoded result (event, Alt tap, Scroll
// Lock toggle).
DecodedInput named_key(Named k, unsigned mods, size_t length);
// A character code (ASCII, or a Unicode character for Ctrl/Alt forms) with
// modifiers, as the keyboard protocols that report codes send it.
DecodedInput char_key(uint32_t code, unsigned mods, size_t length);
// One byte below 0x80 with Alt (ESC prefix or meta).
DecodedInput alt_byte(uint8_t b, size_t length);
// One byte below 0x80 without modifiers.
DecodedInput plain_byte(uint8_t b, size_t length);

inline DecodedInput key_event(Key k, bool with_alt, size_t length) {
    DecodedInput d;
    d.action = DecodedInput::Event;
    d.event = {InputEvent::KeyPress, k, with_alt, 0, 0};
    d.length = length;
    return d;
}

inline DecodedInput ignored(size_t length) {
    DecodedInput d;
    d.length = length;
    return d;
}

}  // namespace platform::keydecode
