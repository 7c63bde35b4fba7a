// kxports.cfg lines: any text gives entries with non-empty keys and no
// line breaks in keys or values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/context.h"
#include "serial/port_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& e : serial::ports_cfg_parse(text)) {
        if (e.key.empty() || e.key.find('\n') != std::string::npos ||
            e.value.find('\n') != std::string::npos || e.key.front() == '#')
            std::abort();
    }
    return 0;
}
