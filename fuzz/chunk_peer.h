// The far end the transfer fuzz targets share: the peer's bytes come in
// chunks separated by 0xA5 0x5A; each chunk arrives after the engine's next
// write, a little later in virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rig/script_line.h"

namespace fuzzcheck {

struct ChunkPeer {
    ChunkPeer(rig::ScriptLine& line, const uint8_t* d, size_t n) {
        std::string cur;
        for (size_t i = 0; i < n; ++i) {
            if (i + 1 < n && d[i] == 0xA5 && d[i + 1] == 0x5A) {
                chunks.push_back(cur);
                cur.clear();
                ++i;
            } else {
                cur.push_back(static_cast<char>(d[i]));
            }
        }
        chunks.push_back(cur);
        line.baud = 96;
        line.max_waits = 200000;  // beyond it, a loop that never ends
        line.on_write = [this, &line](const std::string&) {
            if (next < chunks.size() && line.on_the_way() == 0) line.deliver(chunks[next++], 3);
        };
    }
    std::vector<std::string> chunks;
    size_t next = 0;
};

}  // namespace fuzzcheck
