// The dialer's part of the program context: the kept Dial, Phone List and
// entry dialogs, the phone list, the CompuServe log-on flag and the script
// hook.
#pragma once

#include "dial/dial.h"
#include "dial/phone_list.h"
#include "ui/ui_state.h"
#include "xfer/context.h"

namespace dial {

class Context : public xfer::Context {
public:
    KeptDialog dial;
    KeptDialog phone_dialog;
    KeptDialog entry;
    PhoneList phone;
    bool cis_logged_on = false;
    DialScriptRunner script_runner;
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace dial
