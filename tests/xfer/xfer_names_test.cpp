// The one rule for names that come over the line, through each protocol's
// own conversion, and the " Done " box's lines for each way a transfer ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xfer/bplus.h"
#include "xfer/kermit_proto.h"
#include "xfer/xfer_env.h"
#include "xfer/xmodem.h"

namespace {

// Control bytes, bad UTF-8 and a leading "-" or "." never survive.
bool harmless(const std::string& name) {
    if (!name.empty() && (name[0] == '-' || name[0] == '.')) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x20 || b == 0x7f || b == '/') return false;
        if (b == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xa0) return false;
    }
    return true;
}

}  // namespace

TEST(XferNames, HostileNamesBecomeHarmless) {
    struct Case {
        std::string sent, safe;
    } cases[] = {
        {"\x1b[2JX", "_[2JX"},
        {"\x1b]2;OWNED\x07\n", "_]2;OWNED__"},
        {"A\nB\rC", "A_B_C"},
        {"-rf", "_rf"},
        {"..", "_."},
        {".bashrc", "_bashrc"},
        {"\xc0\xaf", "__"},                 // overlong "/"
        {"\xe0\x80\xaf", "___"},            // overlong "/" in three bytes
        {"caf\xc3", "caf_"},                // a lone lead byte
        {"a\xc2\x9b" "b", "a_b"},           // C1 CSI as UTF-8
        {"a\x9b" "b", "a_b"},               // C1 CSI as a raw byte
        {"\x7f", "_"},
        {"\xed\xa0\x80", "___"},            // a surrogate
        {"a/b", "a_b"},
        {"caf\xc3\xa9 \xe2\x82\xac.txt", "caf\xc3\xa9 \xe2\x82\xac.txt"},  // valid UTF-8 stays
        {"READ-ME.1", "READ-ME.1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfer_safe_name(c.sent), c.safe) << c.sent;
        EXPECT_TRUE(harmless(xfer_safe_name(c.sent))) << c.sent;
    }
    // On screen the characters are made safe; a path keeps its shape.
    EXPECT_EQ(xfer_safe_text("/tmp/.x\x1b[2J"), "/tmp/.x_[2J");
}

// Each protocol converts as before, then the one rule applies.
TEST(XferNames, EveryProtocolAppliesTheRuleAfterItsOwn) {
    const std::string hostile[] = {"\x1b[2JX", "\x1b]2;OWNED\x07\n", "A\nB\rC", "-rf", "..",
                                   ".bashrc", "\xc0\xae\xc0\xae", "x\xc3", "\xc2\x9b" "1m", "dir/\x1b" "c"};
    for (const auto& h : hostile) {
        SCOPED_TRACE(h);
        std::string y = xm::stored_name(h), k = kermit::kermit_local_name(h), b = bplus_base_name(h);
        EXPECT_TRUE(harmless(y)) << y;
        EXPECT_TRUE(harmless(k)) << k;
        EXPECT_TRUE(harmless(b)) << b;
    }
    EXPECT_EQ(xm::stored_name("c:\\dir/\x1b[2Jx.txt"), "_[2Jx.txt");
    EXPECT_EQ(kermit::kermit_local_name("\x1b[2Jx.txt"), "_[2Jx.txt");
    EXPECT_EQ(kermit::kermit_local_name(".bashrc"), "X.bashrc");  // its own rule first
    EXPECT_EQ(bplus_base_name("sub\\-rf"), "_rf");
    EXPECT_EQ(xm::stored_name(".."), "");
    EXPECT_EQ(bplus_base_name(".."), "");
}

TEST(XferNames, DoneBoxSaysWhatWasKeptAndWhy) {
    auto end = [](XferReason r, std::string kept = "", long long bytes = 0) {
        XferEnd e;
        e.reason = r;
        e.kept_name = std::move(kept);
        e.kept_bytes = bytes;
        e.dir = "/dl";
        e.announced = 100000;
        e.text = "Disk error\x1b[2J";
        return e;
    };
    XferEnd sending = end(XferReason::NoAnswer);
    sending.receiving = false;
    XferEnd failed = end(XferReason::Message);
    failed.failed = true;
    using L = std::vector<std::string>;
    struct Case {
        bool ok;
        XferEnd e;
        L lines;
    } cases[] = {
        {true, {}, L{"Transfer complete"}},
        {false, {}, L{"Transfer cancelled"}},
        {false, end(XferReason::DiskFull), L{"Transfer cancelled", "Disk full"}},
        {false, end(XferReason::CannotWrite), L{"Transfer cancelled", "Cannot write in /dl"}},
        {false, end(XferReason::NoAnswer), L{"Transfer cancelled", "No answer from the sender"}},
        {false, sending, L{"Transfer cancelled", "No answer from the receiver"}},
        {false, end(XferReason::NoAnswer, "BIG.BIN", 6483205),
         L{"Transfer failed: BIG.BIN is incomplete, 6483205 bytes", "No answer from the sender"}},
        {false, end(XferReason::Short, "A", 3000),
         L{"Transfer failed: A is incomplete, 3000 bytes", "100000 bytes were announced"}},
        {false, end(XferReason::None, "P", 5), L{"Transfer failed: P is incomplete, 5 bytes"}},
        {false, end(XferReason::Message), L{"Transfer cancelled", "Disk error_[2J"}},
        {false, failed, L{"Transfer failed", "Disk error_[2J"}},
    };
    for (const auto& c : cases) EXPECT_EQ(xfer_end_lines(c.ok, c.e), c.lines);
}

// The Done box's figures: the bytes, the time and the rate, in B/s, KB/s
// or MB/s (1000 bytes a kilobyte), no rate without bytes or time.
TEST(XferNames, DoneBoxFiguresTellSizeTimeAndRate) {
    struct Case {
        long long bytes;
        uint64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {40000, 3500, "40000 bytes in 3.5 s, 11.4 KB/s"},
        {0, 3500, "0 bytes in 3.5 s"},
        {40000, 0, "40000 bytes in 0.0 s"},
        {0, 0, "0 bytes in 0.0 s"},
        {1, 1000, "1 byte in 1.0 s, 1 B/s"},
        {999, 1000, "999 bytes in 1.0 s, 999 B/s"},
        {1000, 1000, "1000 bytes in 1.0 s, 1.0 KB/s"},
        {128, 49, "128 bytes in 0.0 s, 2.6 KB/s"},
        {999949, 1000, "999949 bytes in 1.0 s, 999.9 KB/s"},
        {999950, 1000, "999950 bytes in 1.0 s, 1.0 MB/s"},
        {52428800, 12000, "52428800 bytes in 12.0 s, 4.4 MB/s"},
        {1000000, 59949, "1000000 bytes in 59.9 s, 16.7 KB/s"},
        {1000000, 59950, "1000000 bytes in 1 min 0 s, 16.7 KB/s"},
        {4294967296LL, 3725000, "4294967296 bytes in 1 h 2 min, 1.2 MB/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xfer_figures_text(c.bytes, c.ms), c.text) << c.bytes << " bytes, " << c.ms << " ms";
}
