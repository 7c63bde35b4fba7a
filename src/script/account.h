// The account items of the online-service log-ons, read from the live
// network numbers and account information.
#pragma once

#include <string>

#include "script/script_env.h"

std::string live_account(AccountItem item);
// Whether the live field behind the item is filled (its first character
// is not NUL).
bool live_account_filled(AccountItem item);
