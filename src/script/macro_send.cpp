// macro_send: what F1..F10 do on the terminal.
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
#include "serial/com.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "script/errors.h"
#include "script/escapes.h"
#include "script/script.h"
#include "term/scr.h"
#include "ui/msg.h"

namespace {
// Bounds the strnlen below, so a stored text that fills all 80 characters needs no terminating
// NUL.
constexpr size_t kMacroMax = 80;
}  // namespace

void macro_send(int key) {
    if (key < 0 || key > 9) return;
    const setup_block& l = live();
    const std::string text(l.macro_text[key], strnlen(l.macro_text[key], kMacroMax));
    if (l.macro_is_script[key]) {
        // The script's name, in the file dialogs' directory.
        if (text.empty()) return;
        // A name starting with '/' is used as it stands; any other is joined to work_dir.
        script_run((text[0] == '/' ? text : path_join(dirs().work_dir, text)).c_str());
        return;
    }
    std::string out;
    // The whole text is decoded before anything is sent, so a bad escape puts nothing on the line.
    if (!script_unescape(text, &out)) {
        msg_error(script_error_text(ScriptError::BadCharacter));
        return;
    }
    if (out.empty()) return;
    com_write(reinterpret_cast<const uint8_t*>(out.data()), static_cast<int>(out.size()));
    if (term_switch(TermSwitch::LocalEcho)) {
        platform::Console& con = platform::console();
        con.mouse_hide();
        for (char c : out) scr_putc(static_cast<uint8_t>(c));
        con.mouse_show();
    }
}

// Subtracting F1's code gives the key index, which relies on the ten codes being consecutive: 59
// becomes 0 and 68 becomes 9. True means the key was taken, even if its macro is empty or fails.
bool macro_key(uint8_t scan) {
    if (scan < platform::scan::F1 || scan > platform::scan::F10) return false;
    macro_send(scan - platform::scan::F1);
    return true;
}
