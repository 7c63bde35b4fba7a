// The headless run's standard output: the host's character set into the
// locale's, a character split across reads kept whole.
#include <gtest/gtest.h>

#include <string>

#include "app/headless_out.h"
#include "rig/printable.h"

namespace {

TEST(HeadlessOut, HostSetIntoTheLocales) {
    // A character the output set lacks becomes one '?', however many bytes it took: the three of
    // \xe2\x82\xac give a single '?' in Latin-1. A lead byte without its continuation also gives
    // '?', and the x after it is kept.
    struct Case {
        HostCharset host;
        OutCharset out;
        std::string in, expect;
    } cases[] = {
        {HostCharset::Cp437, OutCharset::Utf8, "a\x1b[1m\x82\xdb\r\n", "a\x1b[1m\xc3\xa9\xe2\x96\x88\r\n"},
        {HostCharset::Cp437, OutCharset::Latin1, "\x82\xdb", "\xe9?"},
        {HostCharset::Cp437, OutCharset::Bytes, "\x82\xdb", "\x82\xdb"},
        {HostCharset::Utf8, OutCharset::Utf8, "\xc3\xa9\xff", "\xc3\xa9\xff"},
        {HostCharset::Utf8, OutCharset::Latin1, "\xc3\xa9\xe2\x82\xac!", "\xe9?!"},
        {HostCharset::Utf8, OutCharset::Latin1, "\xc3x\xff", "?x?"},
        {HostCharset::Latin1, OutCharset::Utf8, "\xe9", "\xc3\xa9"},
        {HostCharset::Latin1, OutCharset::Latin1, "\xe9", "\xe9"},
    };
    for (const Case& c : cases) {
        // Whole, and split at every byte.
        for (size_t cut = 0; cut <= c.in.size(); ++cut) {
            // New for each cut, since the converter carries an unfinished character from one call
            // to the next.
            OutConverter conv;
            std::string out;
            const auto* p = reinterpret_cast<const uint8_t*>(c.in.data());
            conv.convert(c.host, c.out, p, static_cast<int>(cut), &out);
            // With \xc3\xa9 cut at 1, the first call ends on \xc3 and this one must complete it to
            // \xe9. At either end of the range one call gets zero bytes.
            conv.convert(c.host, c.out, p + cut, static_cast<int>(c.in.size() - cut), &out);
            EXPECT_EQ(rig::printable(out), rig::printable(c.expect)) << rig::printable(c.in) << " cut at " << cut;
        }
    }
}

}  // namespace
