// The help files: the index parser over the input, then every topic it
// names read from the same bytes as help.dat.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/context.h"
#include "ui/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    std::string text(reinterpret_cast<const char*>(data), size);
    auto topics = help_parse_index(text);
    if (topics.size() > static_cast<size_t>(kHelpMaxTopics)) __builtin_trap();
    FILE* f = fmemopen(text.data(), text.size() ? text.size() : 1, "rb");
    if (!f) return 0;
    for (const auto& t : topics) {
        if (t.title.size() > static_cast<size_t>(kHelpTitleMax)) __builtin_trap();
        auto lines = help_read_topic_from(f, t.offset);
        if (lines.size() > static_cast<size_t>(kHelpMaxLines)) __builtin_trap();
        for (const auto& l : lines) {
            if (l.text.size() > static_cast<size_t>(kHelpLineWidth)) __builtin_trap();
            if (help_text_line(l).size() != 54) __builtin_trap();
        }
    }
    auto lines = help_read_topic_from(f, 1);
    if (lines.size() > static_cast<size_t>(kHelpMaxLines)) __builtin_trap();
    std::fclose(f);
    return 0;
}
