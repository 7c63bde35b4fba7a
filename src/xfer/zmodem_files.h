// What a ZFILE offers and where the receive puts it: the name reduced to
// its last part under the one rule for received names (at most 255 bytes),
// the size, date and mode read safely; an existing file is resumed when the
// sender offers crash recovery and it is shorter, else the new one gets a
// numbered name. And the sender's side: the ZFILE subpacket of a file.
#pragma once

#include <cstdint>
#include <string>

#include "xfer/xfer_env.h"

namespace zm {

inline constexpr size_t kMaxName = 255;
inline constexpr int kMaxNumbered = 999;

struct FileOffer {
    std::string name;    // as sent (up to its NUL)
    std::string stored;  // the name it is stored under; empty: refused
    long long size = -1; // -1 unknown (absent, negative or absurd)
    long long mtime = 0; // seconds since 1970; 0 unknown
    unsigned mode = 0;
};
FileOffer parse_file_offer(const uint8_t* data, int len);

struct Placement {
    std::string stored, path;
    long long offset = 0;  // > 0: resume, writing on at the file's end
    bool skip = false;     // already here whole, or no free number
    std::string note;      // what the Done box says of it
};
Placement place_file(XferFiles& files, const std::string& dir, const FileOffer& offer,
                     bool resume_offered);

// ZFILE's subpacket for a file: the name, NUL, then size, octal date and
// mode, serial 0, files and bytes left, NUL.
std::string file_offer_data(const std::string& name, long long size, long long mtime,
                            unsigned mode, int files_left, long long bytes_left);

}  // namespace zm
