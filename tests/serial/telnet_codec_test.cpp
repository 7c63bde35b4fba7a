// The telnet codec alone: what a host's bytes become for the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/telnet_codec.h"

namespace {

using serial::TelnetCodec;

// Built from a character list so the final zero byte, the option number of BINARY, stays in the
// string; a plain literal would end before it.
const std::string kWillBinary{'\xff', '\xfb', '\0'};
const std::string kWontBinary{'\xff', '\xfc', '\0'};

// Each chunk decoded in turn, as the socket delivered them.
std::string decode_all(TelnetCodec::Role role, const std::vector<std::string>& chunks) {
    // One codec takes the chunks in turn, so a CR that ends one read is still remembered when the
    // NUL opens the next. Replies gathered in wire are dropped.
    TelnetCodec codec(role);
    std::string wire, data;
    codec.start(&wire);
    for (const auto& c : chunks) codec.decode(c.data(), c.size(), &data, &wire);
    return data;
}

TEST(TelnetCodec, CarriageReturnNulIsABareCarriageReturnUnlessBinary) {
    using S = std::string;
    struct Case {
        const char* what;
        std::vector<S> chunks;
        S want;
    } cases[] = {
        {"CR NUL", {S("Hi\r\0there", 9)}, "Hi\rthere"},
        {"CR NUL split between reads", {"Hi\r", S("\0there", 6)}, "Hi\rthere"},
        {"CR LF", {"Hi\r\nthere"}, "Hi\r\nthere"},
        {"a NUL elsewhere", {S("Hi\0\0", 4)}, S("Hi\0\0", 4)},
        {"binary agreed", {kWillBinary + S("Hi\r\0", 4)}, S("Hi\r\0", 4)},
        {"binary given up", {kWillBinary, kWontBinary + S("Hi\r\0!", 5)}, "Hi\r!"},
    };
    // The rule holds for received bytes whichever end the codec plays, so both roles must give the
    // same text.
    for (auto role : {TelnetCodec::Role::client, TelnetCodec::Role::server})
        for (const auto& c : cases) EXPECT_EQ(decode_all(role, c.chunks), c.want) << c.what;
}

}  // namespace
