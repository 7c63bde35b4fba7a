// Fuzzes the Kermit packet reader, the data field decoder, Send-Init and
// attribute parsing, the received-name conversion, and the engine itself
// fed with well-framed packets of hostile content (both directions), over
// the in-memory file store: a received name that is not one plain name
// aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/clock.h"
#include "xfer/kermit.h"
#include "xfer/mem_files.h"
#include "received_names.h"

using namespace kermit;

namespace {

// Feeds one fuzz packet each time the engine sends something.
class FuzzLine : public XferLine {
public:
    std::vector<std::string> packets;
    size_t next = 0;
    std::deque<uint8_t> rx;
    int rx_count() override { return static_cast<int>(rx.size()); }
    int getc() override {
        uint8_t b = 0;
        return read(&b, 1) == 1 ? b : 0;
    }
    int read(uint8_t* buf, int max) override {
        int n = 0;
        while (n < max && !rx.empty()) {
            buf[n++] = rx.front();
            rx.pop_front();
        }
        return n;
    }
    int putc(uint8_t) override { return 0; }
    int write(const uint8_t*, int len) override {
        if (next < packets.size()) {
            const std::string& p = packets[next++];
            rx.insert(rx.end(), p.begin(), p.end());
        }
        return len;
    }
    void flush_rx() override { rx.clear(); }
    int carrier() override { return 1; }
    void rts_off() override {}
    void rts_on() override {}
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return 96; }
    void wait(uint64_t deadline_ms) override {
        uint64_t now = platform::millis();
        platform::clock_advance(deadline_ms > now ? deadline_ms - now : 1);
    }
    uint64_t now_ms() override { return platform::millis(); }
    uint32_t ticks() override { return 0; }
};

struct QuietStatus : KermitStatus {};

bool plain_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
           name.find('\0') == std::string::npos;
}

void check_names(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string local = kermit_local_name(in);
    if (!plain_name(local)) std::abort();
}

void run_engine(const uint8_t* data, size_t size) {
    if (size < 2) return;
    XferDirection direction = (data[0] & 1) ? XferDirection::Send : XferDirection::Receive;
    char parity = (data[0] & 2) ? 'E' : 'N';
    int chk = 1;
    FuzzLine line;
    // The rest is a list of packets: type, sequence, length, data; each is
    // framed with a valid check (type 1 for the Send-Init exchange, then the
    // check named by the first byte).
    size_t i = 1;
    KermitParams framing;
    while (i + 3 <= size && line.packets.size() < 200) {
        char type = static_cast<char>(data[i]);
        int seq = data[i + 1] & 63;
        size_t len = std::min<size_t>(data[i + 2] % 96, size - i - 3);
        std::string field(reinterpret_cast<const char*>(data + i + 3), len);
        i += 3 + len;
        uint8_t out[kMaxWire];
        int use = (type == 'S' || line.packets.empty()) ? 1 : chk;
        int n = kermit_frame(framing, parity, use, type, seq, reinterpret_cast<const uint8_t*>(field.data()),
                             static_cast<int>(field.size()), out);
        line.packets.emplace_back(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        if (type == 'S' || type == 'Y') chk = (data[0] >> 2) % 3 + 1;
    }
    xt::MemFiles files;
    if (direction == XferDirection::Send)
        files.files["SEND.DAT"].assign(reinterpret_cast<const char*>(data), size);
    QuietStatus status;
    KermitParams params;
    kermit_run(line, status, files, params, direction, parity, {"SEND.DAT"});
    // Whatever was received went into the current directory.
    for (const std::string& name : files.created) {
        if (!plain_name(name)) std::abort();
        fuzzcheck::check_received_path(name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    platform::clock_use_virtual();
    if (size == 0) return 0;
    // The reader and the decoder on raw bytes.
    KermitPacket pk;
    int chk = data[0] % 4;
    char t = kermit_parse(data, static_cast<int>(std::min<size_t>(size, kMaxLine)), chk, pk);
    if (t != 'Q' && (pk.len < 0 || pk.len > kMaxLine || pk.seq < 0 || pk.seq > 63)) std::abort();

    KermitParams p;
    kermit_adopt_init(p, (data[0] & 1) ? 'E' : 'N', data[0] & 2, data, static_cast<int>(std::min<size_t>(size, 40)));
    if (p.spsiz < 10 || p.spsiz > 90 || p.window < 0 || p.window > 31 || p.npad < 0 || p.npad > kMaxPad)
        std::abort();
    uint8_t out[kMaxDecoded];
    size_t n = kermit_decode(p, data, static_cast<int>(std::min<size_t>(size, kMaxLine)), out, sizeof out);
    if (n > sizeof out) std::abort();

    KermitAttrs a;
    kermit_parse_attrs(data, static_cast<int>(std::min<size_t>(size, kMaxLine)), a);
    uint16_t dd, dt;
    kermit_dos_stamp(a.date, &dd, &dt);
    check_names(data, size);

    run_engine(data, size);
    return 0;
}
