// The built-in modem's number map, kxmodem.cfg beside the setup file:
//   # comment
//   555-1234 = bbs.example.org:23
//   5550000  = 127.0.0.1:7000 raw
//   home     = localhost:2323
// A number matches whatever its punctuation (555-1234, (555) 1234 and
// 5551234 are one number); a name matches without regard to case. The
// word raw makes the connection plain TCP instead of telnet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace serial {

struct ModemNumber {
    std::string key;        // as compared: the digits of a number, a name in lower case
    std::string host_port;  // "host:port"
    bool raw = false;
};

// Lines that do not read as "key = host:port [raw]" are skipped.
std::vector<ModemNumber> modem_numbers_parse(std::string_view text);
// Reads kxmodem.cfg in dir (name matched without regard to case); empty
// when there is none.
std::vector<ModemNumber> modem_numbers_load(const std::string& dir);
// The key a dialled text is compared by.
std::string modem_number_key(std::string_view dialled);
std::optional<ModemNumber> modem_number_find(const std::vector<ModemNumber>& map,
                                             std::string_view dialled);

}  // namespace serial
