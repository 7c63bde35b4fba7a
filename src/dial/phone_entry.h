// One phone list entry: the same 112 bytes in memory and in phone.lst.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "phone.lst holds raw little-endian records");

#pragma pack(push, 1)
struct phone_entry {
    int16_t baud_code;     // baud rate / 100
    int16_t stop_bits;     // 1 or 2
    int16_t data_bits;     // 7 or 8
    uint8_t reserved[2];   // kept as read, zero in new entries
    int16_t emulation;     // an Emulation (settings/emulation.h): ANSI to VT102
    uint8_t parity;        // 'O', 'E' or 'N'
    uint8_t use_script;    // 1: run `script` after a successful dial
    char script[13];
    char name[41];
    char number[42];
    uint8_t link[4];       // meaningless on disk: kept as read, zero in new entries
};
#pragma pack(pop)

inline constexpr size_t kPhoneEntrySize = 112;
static_assert(sizeof(phone_entry) == kPhoneEntrySize);
static_assert(offsetof(phone_entry, baud_code) == 0);
static_assert(offsetof(phone_entry, stop_bits) == 2);
static_assert(offsetof(phone_entry, data_bits) == 4);
static_assert(offsetof(phone_entry, reserved) == 6);
static_assert(offsetof(phone_entry, emulation) == 8);
static_assert(offsetof(phone_entry, parity) == 10);
static_assert(offsetof(phone_entry, use_script) == 11);
static_assert(offsetof(phone_entry, script) == 12);
static_assert(offsetof(phone_entry, name) == 25);
static_assert(offsetof(phone_entry, number) == 66);
static_assert(offsetof(phone_entry, link) == 108);

// A text field of a record as a string: up to its terminator, or the whole
// field but its last byte when a file left it unterminated.
template <size_t N>
std::string pl_field(const char (&field)[N]) {
    size_t n = 0;
    while (n < N - 1 && field[n]) ++n;
    return std::string(field, n);
}
// Copies text into a field, cut to fit, terminated, the rest zero.
template <size_t N>
void pl_set_field(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : 0;
}
