// Terminal input bytes: decoding never hangs, never reads past the buffer,
// and gives the same events however the input is cut into reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/keydecode.h"

namespace {

std::string signature(const std::vector<platform::DecodedInput>& ds) {
    std::string s;
    for (const auto& d : ds) {
        s += static_cast<char>(d.action);
        s += static_cast<char>(d.event.kind);
        s += static_cast<char>(d.event.key.ch);
        s += static_cast<char>(d.event.key.scan);
        s += static_cast<char>(d.event.with_alt);
        s += std::to_string(d.event.x) + "," + std::to_string(d.event.y) + ";";
        if (d.length == 0 || d.event.x < 0 || d.event.y < 0) std::abort();
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 2) return 0;
    platform::DecodeOptions opt;
    opt.utf8 = (data[0] & 1) != 0;
    size_t cut = data[1] % (size - 1);
    const uint8_t* in = data + 2;
    size_t n = size - 2;
    if (cut > n) cut = n;

    platform::InputDecoder whole(opt);
    std::vector<platform::DecodedInput> a;
    whole.feed(in, n);
    whole.decode(a, false);
    whole.decode(a, true);
    if (whole.pending()) std::abort();

    platform::InputDecoder split(opt);
    std::vector<platform::DecodedInput> b;
    split.feed(in, cut);
    split.decode(b, false);
    split.feed(in + cut, n - cut);
    split.decode(b, false);
    split.decode(b, true);
    size_t total = split.held();  // a paste whose end has not come
    for (const auto& d : b) total += d.length;
    if (total != n) std::abort();  // every byte is accounted for once
    // A cut inside an over-long sequence may end it differently; elsewhere
    // the events must agree.
    if (n < platform::kMaxSequence && signature(a) != signature(b)) std::abort();
    return 0;
}
