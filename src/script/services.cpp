// The online-service log-ons: Compuserve, Dow Jones and GEnie.
#include <array>
#include <initializer_list>

#include "dial/dial.h"
#include "serial/com.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "script/account.h"
#include "script/script.h"
#include "term/scr.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

using A = AccountItem;

// One row of the script choice: the service and its network value, the
// fields it needs, the script at 300 or 1200 baud and at any other speed.
struct ServiceRow {
    Service service;
    int network;  // -1: the service has no network choice
    std::array<A, 3> needs;
    int need_count;
    const char* slow_script;
    const char* script;
};

constexpr std::array<ServiceRow, 6> kRows{{
    {Service::Compuserve, 0, {A::CisAccount, A::CisPassword, A::Compunet}, 3, "cs.srp", "cs.srp"},
    {Service::Compuserve, 1, {A::CisAccount, A::CisPassword, A::Telenet}, 3, "cstel.srp", "cstel24.srp"},
    {Service::Compuserve, 2, {A::CisAccount, A::CisPassword, A::Tymnet}, 3, "cstym.srp", "cstym.srp"},
    {Service::DowJones, 1, {A::DjPassword, A::Telenet}, 2, "dowtel.srp", "dowtel24.srp"},
    {Service::DowJones, 2, {A::DjPassword, A::Tymnet}, 2, "dowtym.srp", "dowtym.srp"},
    {Service::Genie, -1, {A::GenieNet, A::GenieUser, A::GeniePassword}, 3, "genie.srp", "genie.srp"},
}};

int network_of(Service s) {
    const setup_block& l = live();
    return s == Service::Compuserve ? l.cis_network : s == Service::DowJones ? l.dj_network : -1;
}

void reopen_port() {
    const LineView v = line_view();
    com_reopen(v, v.xon_xoff, v.tx_timeout);
    row0_line_settings();
}

// Steps 2 to 4: the script's result, 0 when none ran.
int log_on(Service s) {
    bool missing = false;
    const char* script = svc_script_for(s, &missing);
    if (!script) return 0;
    if (missing) {
        msg_error(kSvcIncomplete);
        return -1;
    }
    return script_run(script);
}

}  // namespace

const char* svc_script_for(Service s, bool* missing) {
    const int network = network_of(s);
    for (const ServiceRow& r : kRows) {
        if (r.service != s || r.network != network) continue;
        bool m = false;
        for (int i = 0; i < r.need_count; ++i) m = m || !live_account_filled(r.needs[static_cast<size_t>(i)]);
        if (missing) *missing = m;
        const int baud = line_view().baud_code;
        return baud == 3 || baud == 12 ? r.slow_script : r.script;
    }
    if (missing) *missing = false;
    return nullptr;
}

int svc_compuserve() {
    reopen_port();
    const int r = log_on(Service::Compuserve);
    if (r < 0) return 0;
    // Logged on or not, the next hang-up logs off first.
    dial_cis_logged_on() = true;
    wait_text_echo() = {true, scr_putc};
    return r;
}

int svc_dowjones() {
    reopen_port();
    const int r = log_on(Service::DowJones);
    return r < 0 ? 0 : r;
}

int svc_genie() {
    const int r = log_on(Service::Genie);
    return r < 0 ? 0 : r;
}
