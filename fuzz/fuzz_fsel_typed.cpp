// What the user types into a file dialog, and names read from a directory:
// splitting, normalising and the display texts.
#include <cstdint>
#include <string>

#include "app/context.h"
#include "ui/fsel_list.h"
#include "ui/fsel_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    std::string text(reinterpret_cast<const char*>(data), size);
    FselParts p = fsel_split(text);
    if (p.dir.size() + p.name.size() + (p.drive ? 2 : 0) != text.size()) __builtin_trap();
    std::string n = fsel_normalise(text, "/base/dir");
    if (n.empty() || n[0] != '/' || n.find("//") != std::string::npos) __builtin_trap();
    if (n.size() > 1 && n.back() == '/') __builtin_trap();
    if (fsel_normalise(n, "/") != n) __builtin_trap();
    fsel_name_valid(text);
    if (fsel_path_text(text).size() != static_cast<size_t>(kFselPathWidth)) __builtin_trap();
    fsel_entry dir{text, 0, kFselDirAttr}, file{text, size, 0};
    if (fsel_line(dir).size() != 25 || fsel_line(file).size() != 25) __builtin_trap();
    if (fsel_selected_line(text).size() != static_cast<size_t>(kFselSelectedWidth)) __builtin_trap();
    return 0;
}
