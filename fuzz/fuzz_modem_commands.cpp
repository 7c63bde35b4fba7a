// The built-in modem's command side over any bytes a terminal may type:
// lines never grow past their limit, every outcome is a known one, and the
// dial strings and the number map read whatever they are given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serial/modem_commands.h"
#include "serial/modem_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    serial::ModemRegisters regs;
    serial::ModemLineEditor editor;
    serial::ModemEscape escape;
    escape.reset(0);
    std::string out;
    uint64_t now = 0;
    for (size_t i = 0; i < size; ++i) {
        now += data[i] & 0x3f;
        escape.feed(data[i], now, regs);
        auto step = editor.feed(data[i], regs, &out);
        if (editor.line().size() > serial::kModemLineMax) std::abort();
        if (step != serial::ModemLineEditor::Step::Line && step != serial::ModemLineEditor::Step::Repeat)
            continue;
        auto o = serial::modem_execute(regs, editor.line());
        if (o.action == serial::ModemAction::Dial) {
            auto d = serial::modem_parse_dial(o.dial);
            if (d.target.size() > o.dial.size() || d.pauses < 0) std::abort();
        }
        out += serial::modem_result_text(regs, o.result, 9600);
        if (out.size() > 1 << 20) out.clear();
    }
    if (escape.deadline(regs) != 0 && escape.deadline(regs) < now) std::abort();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& n : serial::modem_numbers_parse(text))
        if (n.key.empty() || n.host_port.empty() || n.host_port.find('\n') != std::string::npos) std::abort();
    serial::modem_number_find(serial::modem_numbers_parse(text), text);
    return 0;
}
