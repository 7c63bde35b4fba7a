// The engine's status window output.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "xfer/kermit_engine.h"
#include "xfer/protocols.h"

void KermitStatus::kermit_field(int row, const char* text) {
    switch (row) {
    case kXferRowProtocol: show_protocol(text); break;
    case kXferRowFileName: show_file_name(text); break;
    case kXferRowFileSize: show_file_size(std::atol(text)); break;
    case kXferRowBytes: show_bytes(std::atol(text)); break;
    case kXferRowStatus: show_status(text); break;
    default: break;
    }
}

namespace kermit {
namespace {

constexpr size_t kStatusWidth = 20;  // the status value, column 22 to the border

std::string padded(const std::string& s, size_t width) {
    std::string out = s;
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

void field(Kermit& k, int row, const std::string& text) { k.status.kermit_field(row, text.c_str()); }

// The protocol's name, padded to the longer of the two, which the field
// may still hold.
std::string protocol_field(const Kermit& k) {
    const char* plain = xfer_shown(XferProtocolId::Kermit);
    const char* windows = xfer_shown(XferProtocolId::SuperKermit);
    const size_t width = std::max(std::strlen(plain), std::strlen(windows));
    return padded(k.params.windows ? windows : plain, width);
}

}  // namespace

void kermit_screen(Kermit& k, ScreenEvent e, long long value) {
    switch (e) {
    case ScreenEvent::FileBegins:
        field(k, kXferRowProtocol, protocol_field(k));
        field(k, kXferRowFileName,
              padded(xfer_safe_text(k.fout ? k.out_name : k.cur_name), 13));
        field(k, kXferRowBytes, std::string(11, ' '));
        field(k, kXferRowStatus, std::string(11, ' '));
        break;
    case ScreenEvent::Length:
        field(k, kXferRowFileSize, padded(std::to_string(value), 10));
        break;
    case ScreenEvent::Bytes:
        field(k, kXferRowBytes, padded(std::to_string(value), 10));
        break;
    case ScreenEvent::FileEnds:
        if (value >= 0) field(k, kXferRowBytes, padded(std::to_string(value), 10));
        break;
    case ScreenEvent::Discarded:
        field(k, kXferRowStatus, "Discarded");
        break;
    case ScreenEvent::Skipped:
        field(k, kXferRowStatus, "Skipped");
        break;
    case ScreenEvent::Finished:
        k.status.alert();
        k.status.alert();
        // An error packet, sent or received, ended it: its text, as much
        // as the field holds (the " Done " box that follows has it whole).
        if (k.out.error) {
            const std::string text = xfer_safe_text(k.out.error_text).substr(0, kStatusWidth);
            field(k, kXferRowStatus, padded(text, kStatusWidth));
        } else {
            field(k, kXferRowStatus, "Finished");
        }
        // After a complete transaction the host's next output is kept.
        if (k.out.error) pause_ms(k, 1000);
        else wait_ms(k, 1000);
        break;
    }
}

}  // namespace kermit
