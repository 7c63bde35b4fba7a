// Fuzzes the Kermit packet reader, the data field decoder, Send-Init and
// attribute parsing, the received-name conversion, and the engine itself
// fed with well-framed packets of hostile content (both directions), over
// the in-memory file store: a received name that is not one plain name
// aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/clock.h"
#include "received_names.h"
#include "rig/script_line.h"
#include "xfer/kermit.h"
#include "xfer/mem_files.h"

using namespace kermit;

namespace {

// Feeds one fuzz packet each time the engine writes something.
struct FuzzPeer {
    explicit FuzzPeer(rig::ScriptLine& line) {
        line.baud = 96;
        line.on_write = [this, &line](const std::string&) {
            if (next < packets.size()) line.deliver(packets[next++]);
        };
    }
    std::vector<std::string> packets;
    size_t next = 0;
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
    rig::ScriptLine line;
    FuzzPeer peer(line);
    // The rest is a list of packets: type, sequence, length, data; each is
    // framed with a valid check (type 1 for the Send-Init exchange, then the
    // check named by the first byte).
    size_t i = 1;
    KermitParams framing;
    framing.long_len = kMaxLongLen;
    while (i + 3 <= size && peer.packets.size() < 200) {
        char type = static_cast<char>(data[i]);
        int seq = data[i + 1] & 63;
        // A length byte of 96 or more makes a long packet (when agreed).
        size_t want = data[i + 2] < 96 ? data[i + 2] : static_cast<size_t>(data[i + 2]) * 16;
        size_t len = std::min<size_t>(want, size - i - 3);
        std::string field(reinterpret_cast<const char*>(data + i + 3), len);
        i += 3 + len;
        static uint8_t out[kMaxWire];
        int use = (type == 'S' || peer.packets.empty()) ? 1 : chk;
        int n = kermit_frame(framing, parity, use, type, seq, reinterpret_cast<const uint8_t*>(field.data()),
                             static_cast<int>(field.size()), out);
        peer.packets.emplace_back(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        if (type == 'S' || type == 'Y') chk = (data[0] >> 2) % 3 + 1;
    }
    xt::MemFiles files;
    if (direction == XferDirection::Send)
        files.files["SEND.DAT"].assign(reinterpret_cast<const char*>(data), size);
    QuietStatus status;
    KermitParams params;
    // Every other input offers long packets and streaming.
    if (data[0] & 4) {
        params.my_maxlx = 4096;
        params.stream_mode = KermitStreaming::On;
        params.cautious = true;
    }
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

    // The same bytes as a long packet's line, taken up to the longest.
    KermitPacket lpk;
    t = kermit_parse(data, static_cast<int>(std::min<size_t>(size, kMaxLongLine)), chk, lpk, kMaxLongLen);
    if (t != 'Q' && (lpk.len < 0 || lpk.len > kMaxLongLen || lpk.seq < 0 || lpk.seq > 63)) std::abort();

    KermitParams p;
    p.my_maxlx = (data[0] & 4) ? 4096 : kMaxLongLen;
    p.stream_mode = KermitStreaming::On;
    kermit_adopt_init(p, (data[0] & 1) ? 'E' : 'N', data[0] & 2, data, static_cast<int>(std::min<size_t>(size, 40)));
    if (p.spsiz < 10 || p.spsiz > 90 || p.window < 0 || p.window > 31 || p.npad < 0 || p.npad > kMaxPad)
        std::abort();
    if (p.long_len != 0 && (p.long_len <= kMaxLen || p.long_len > p.my_maxlx || p.chk_adopted != 3)) std::abort();
    // Whatever length was agreed, a field (printable, as encoded data is)
    // framed with it reads back whole.
    if (p.long_len > 0 && size > 1) {
        static uint8_t field[kMaxLongLen], wire[kMaxWire];
        const size_t flen = std::min(size - 1, static_cast<size_t>(kermit_field_limit(p.long_len, 3)));
        for (size_t j = 0; j < flen; ++j) field[j] = static_cast<uint8_t>(32 + data[1 + j] % 95);
        KermitParams f = p;
        f.npad = 0;
        int w = kermit_frame(f, 'N', 3, 'D', data[0] & 63, field, static_cast<int>(flen), wire);
        static KermitPacket back;
        if (kermit_parse(wire, w - 1, 3, back, p.long_len) != 'D' || back.len != static_cast<int>(flen) ||
            std::memcmp(back.data, field, flen) != 0)
            std::abort();
    }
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
