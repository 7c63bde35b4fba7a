// File names the host sends: reduced to a plain name before any file is
// created, and refused for reading unless they are plain already.
#include "xfer/bplus.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

}  // namespace

std::string bplus_base_name(const std::string& host_name) {
    size_t start = 0;
    for (size_t i = 0; i < host_name.size(); ++i)
        if (is_separator(host_name[i])) start = i + 1;
    std::string base = host_name.substr(start);
    // Made safe as every received name is, once the path is cut.
    return bplus_plain_name(base) ? xfer_safe_name(base) : std::string();
}

bool bplus_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (is_separator(c) || c == 0) return false;
    return true;
}
