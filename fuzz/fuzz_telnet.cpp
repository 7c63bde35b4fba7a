// The telnet codec against option storms: the input is a script of
// commands (negotiations, subnegotiations short and far too long, doubled
// IACs, data runs, compression markers), each repeated up to thousands of
// times, decoded in chunks the input also chooses, for both roles, by a
// codec whose far end never reads. Whatever the script: no more data comes
// out than went in, no byte of a subnegotiation shows as data, the split
// into reads changes nothing, and the answers owed stay within the queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/context.h"
#include "serial/context.h"
#include "serial/out_queue.h"
#include "serial/telnet_codec.h"

namespace {

constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0';
// Filling of subnegotiations; never in a data run.
constexpr char kSbFill = '\xab';

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

// One command of the script.
std::string command(Reader& r) {
    const uint8_t op = r.next();
    const char opt = static_cast<char>(r.next());
    switch (op % 8) {
        case 0:
        case 1: return std::string{IAC, static_cast<char>(0xfb + op % 4), opt};  // WILL WONT DO DONT
        case 2: {  // a subnegotiation, up to well past the codec's limit
            const size_t len = size_t{r.next()} * 16 + (op >> 3);
            std::string body(len, kSbFill);
            if ((op & 0x80) != 0 && !body.empty()) body[0] = 1;  // SEND
            return std::string{IAC, SB, opt} + body + std::string{IAC, SE};
        }
        case 3: return std::string{IAC, SB, opt, kSbFill, IAC, IAC, kSbFill, IAC, SE};
        case 4: {  // a data run without IAC or the fill byte
            std::string run(op >> 3, static_cast<char>(opt == IAC || opt == kSbFill ? 'x' : opt));
            return run + "\r";
        }
        case 5: return std::string{IAC, IAC};
        case 6: return (op & 8) ? std::string{IAC, SB, '\x56', IAC, SE} : std::string{IAC, SB, '\x55', '\xfb', SE};
        default: return std::string{IAC, static_cast<char>(0xf1 + op % 9)};  // NOP .. GA (SB is case 2)
    }
}

struct Result {
    std::string data;
    size_t wire = 0;
};

Result decode(serial::TelnetCodec::Role role, const std::string& stream, size_t chunk) {
    serial::TelnetCodec codec(role);
    serial::OutQueue wire;
    codec.start(&wire);
    const size_t opening = wire.size();
    Result r;
    for (size_t at = 0; at < stream.size(); at += chunk)
        codec.decode(stream.data() + at, std::min(chunk, stream.size() - at), &r.data, &wire);
    if (wire.size() > opening + serial::OutQueue::kAnswerRoom) std::abort();
    r.wire = wire.size();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<serial::Context> context;  // the terminal type a host is told
    Reader r{data, size};
    const size_t chunk = 1 + r.next() % 64 * 67;
    std::string stream;
    while (r.n > 0 && stream.size() < (256u << 10)) {
        const size_t repeat = 1 + size_t{r.next()} * r.next() / 8;  // up to 8000
        const std::string c = command(r);
        for (size_t i = 0; i < repeat && stream.size() < (256u << 10); ++i) stream += c;
    }
    for (auto role : {serial::TelnetCodec::Role::client, serial::TelnetCodec::Role::server}) {
        const Result whole = decode(role, stream, stream.size() + 1);
        const Result split = decode(role, stream, chunk);
        if (whole.data.size() > stream.size()) std::abort();
        if (whole.data.find(kSbFill) != std::string::npos) std::abort();
        if (split.data != whole.data || split.wire != whole.wire) std::abort();
    }
    return 0;
}
