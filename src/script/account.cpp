/*
 * Turns the fixed-size text fields of the live setup block into strings, one account item to one
 * field, reading the block afresh on every call.
 */
#include "script/account.h"

#include <cstring>

#include "settings/setup.h"

namespace {

template <size_t N>
std::string field(const char (&f)[N]) {
    // strnlen stops at N, so a field that fills its whole array without a NUL is still read within
    // bounds.
    return std::string(f, strnlen(f, N));
}

}  // namespace

std::string live_account(AccountItem item) {
    const setup_block& l = live();
    switch (item) {
        case AccountItem::Compunet: return field(l.net_compunet);
        case AccountItem::GenieNet: return field(l.net_genie);
        case AccountItem::Telenet: return field(l.net_telenet);
        case AccountItem::Tymnet: return field(l.net_tymnet);
        case AccountItem::CisAccount: return field(l.cis_account);
        case AccountItem::CisPassword: return field(l.cis_password);
        case AccountItem::DjPassword: return field(l.dj_password);
        case AccountItem::GenieUser: return field(l.genie_user_id);
        case AccountItem::GeniePassword: return field(l.genie_password);
    }
    return "";
}

bool live_account_filled(AccountItem item) { return !live_account(item).empty(); }
