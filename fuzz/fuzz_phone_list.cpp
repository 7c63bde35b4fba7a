// phone.lst bytes: any input gives its whole records, each drawn as a
// 54-column list line, sortable in every order, and written back as the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/context.h"
#include "dial/phone_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    std::vector<phone_entry> entries = pl_parse(data, size);
    if (entries.size() != size / kPhoneEntrySize) std::abort();
    const std::string image = pl_image(entries);
    if (image.size() != entries.size() * kPhoneEntrySize || std::memcmp(image.data(), data, image.size()) != 0)
        std::abort();
    for (const phone_entry& e : entries) {
        if (pl_line_text(e).size() != 54) std::abort();
        if (pl_field(e.name).size() > 40 || pl_field(e.number).size() > 41) std::abort();
    }
    for (PlOrder order : {PlOrder::NameAscending, PlOrder::NameDescending, PlOrder::Number}) {
        std::vector<phone_entry> sorted = entries;
        pl_sort(sorted, order);
        if (sorted.size() != entries.size()) std::abort();
    }
    return 0;
}
