// The keys of korvex.conf, one row each, and their typed accessors.
// docs/settings.md lists them for the user: a new row goes there too.
#include <iterator>

#include "settings/conf.h"

namespace {

// clang-format off
constexpr ConfKeyDef kKeys[] = {
    // id                 name       type              per port default min max words
    {ConfKey::ComCharset, "charset", ConfType::Choice, true,    "auto",  0,  0,  kHostCharsetWords},
};
// clang-format on

static_assert(std::size(kKeys) == kConfKeyCount, "a row for every key");

constexpr bool rows_in_key_order() {
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (static_cast<size_t>(kKeys[i].id) != i) return false;
    return true;
}
static_assert(rows_in_key_order(), "the rows in the order of ConfKey");

}  // namespace

std::span<const ConfKeyDef> conf_keys() { return kKeys; }

HostCharset conf_port_charset(int port) {
    return static_cast<HostCharset>(conf().number(ConfKey::ComCharset, port));
}
