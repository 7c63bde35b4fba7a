// The Kermit engine against scripted peers on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "kermit_fixture.h"
#include "mem_files.h"
#include "planted.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "xfer/kermit_engine.h"

using ktest::PeerLine;
using ktest::Pkt;
using ktest::play_sender;
using ktest::Receiver;

namespace {

class KermitEngine : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }

    KermitResult receive(PeerLine& line) {
        return kermit_run(line, status_, files_, params_, XferDirection::Receive, 'N', {}, &out_);
    }
    KermitResult send(PeerLine& line, std::vector<std::string> names) {
        return kermit_run(line, status_, files_, params_, XferDirection::Send, 'N', names, &out_);
    }
    bool exists(const std::string& name) const { return files_.files.count(name) > 0; }

    xt::MemFiles files_;
    ktest::Status status_;
    kermit::KermitParams params_;
    KermitOutcome out_;
};

// A windowed sender of one file: "S" offering the window, "F" with the
// name, the data when the "F" is acknowledged (send_data), NAKs of data
// answered by on_nak, then "Z" once end_after is acknowledged and "B".
struct WindowedSender {
    int window = 8;
    std::string name;
    int end_after = 2, z_seq = 8;
    std::vector<std::string> fields;  // data packets 2, 3, ...
    std::function<void(PeerLine&, WindowedSender&)> send_data;
    std::function<void(PeerLine&, WindowedSender&, int seq)> on_nak;
    void data(PeerLine& l, int seq, uint64_t extra_ms = 0) const {
        l.send('D', seq, fields[static_cast<size_t>(seq - 2)], extra_ms);
    }
    void attach(PeerLine& line) {
        line.on_packet = [this](PeerLine& l, const Pkt& p) {
            if (p.type == 'N' && p.seq == 0 && l.count('Y') == 0) {
                l.send('S', 0, ktest::init_field('3', 4, window));
            } else if (p.type == 'Y' && p.seq == 0) {
                l.chk = 3;
                l.send('F', 1, name);
            } else if (p.type == 'Y' && p.seq == 1) {
                send_data(l, *this);
            } else if (p.type == 'N' && p.seq >= 2) {
                if (on_nak) on_nak(l, *this, p.seq);
            } else if (p.type == 'Y' && p.seq == end_after) {
                l.send('Z', z_seq, "");
            } else if (p.type == 'Y' && p.seq == z_seq) {
                l.send('B', z_seq + 1, "");
            }
        };
    }
};

// Sixty short rows in six data packets (2..7), sent in a window of 8 with
// packets 3 and 5 lost on the way; "Z" follows the ACK of 3.
WindowedSender two_gaps_sender(const std::string& name, std::string& body) {
    body.clear();
    for (int i = 0; i < 60; ++i) body += "row " + std::to_string(i) + "\n";
    WindowedSender w;
    w.name = name;
    w.fields = ktest::data_fields(body, 84);
    w.end_after = 3;
    w.send_data = [](PeerLine& l, WindowedSender& ws) {
        for (int q : {2, 4, 6, 7}) ws.data(l, q);
    };
    return w;
}

}  // namespace

TEST_F(KermitEngine, ReceivesStopAndWaitWithAttributesAndStampsTheDate) {
    PeerLine line;
    play_sender(line,
                {{'S', 0, ktest::init_field('3', 8, 0)},
                 {'F', 1, "../elsewhere/Note.txt"},
                 {'A', 2, "1%11111#120200517 10:20:30"},
                 {'D', 3, "hello #M#J"},
                 {'D', 4, "world"},
                 {'Z', 5, ""},
                 {'B', 6, ""}},
                '3');
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(out_.files_done, 1);
    EXPECT_FALSE(out_.error);
    EXPECT_EQ(files_.files["Note.txt"], "hello \r\nworld");
    ASSERT_EQ(files_.times.count("Note.txt"), 1u);
    const XferTime& t = files_.times["Note.txt"];
    EXPECT_EQ(t.year, 2020);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 20);
    EXPECT_EQ(t.second, 30);
    EXPECT_TRUE(status_.shown("1:Kermit      "));
    EXPECT_TRUE(status_.shown("3:Note.txt     "));
    EXPECT_TRUE(status_.shown("4:11111     "));
    EXPECT_TRUE(status_.shown("7:Finished"));
    EXPECT_EQ(status_.alerts, 2);
    EXPECT_EQ(line.packets.front().type, 'N');  // the receiver starts with NAK 0
}

TEST_F(KermitEngine, ReceivesWithWindowsOutOfOrderAndAsksForTheMissingPacket) {
    PeerLine line;
    std::string body;
    for (int i = 0; i < 40; ++i) body += "line " + std::to_string(i) + "\n";
    auto fields = ktest::data_fields(body, 84);
    ASSERT_GE(fields.size(), 5u);
    ASSERT_LE(fields.size(), 8u);
    int last = static_cast<int>(1 + fields.size());
    bool resent = false;
    line.on_packet = [&](PeerLine& l, const Pkt& p) {
        if (p.type == 'N' && p.seq == 0 && l.count('Y') == 0) {
            l.send('S', 0, ktest::init_field('3', 4, 4));
        } else if (p.type == 'Y' && p.seq == 0) {
            l.chk = 3;
            l.send('F', 1, "W.TXT");
        } else if (p.type == 'Y' && p.seq == 1) {
            // Window 2..5: packet 2 is lost on the way, 3 to 5 arrive.
            for (int q = 3; q <= 5; ++q) l.send('D', q, fields[static_cast<size_t>(q - 2)]);
        } else if (p.type == 'N' && p.seq == 2 && !resent) {
            resent = true;
            l.send('D', 2, fields[0]);
        } else if (p.type == 'Y' && p.seq == 2) {
            for (int q = 6; q <= last; ++q) l.send('D', q, fields[static_cast<size_t>(q - 2)]);
        } else if (p.type == 'Y' && p.seq == last) {
            l.send('Z', last + 1, "");
        } else if (p.type == 'Y' && p.seq == last + 1) {
            l.send('B', last + 2, "");
        }
    };
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_TRUE(resent);
    EXPECT_EQ(files_.files["w.txt"], body);
    EXPECT_EQ(out_.files_done, 1);
    EXPECT_TRUE(status_.shown("1:Super Kermit"));
}

TEST_F(KermitEngine, ReceiverEndsWithProtocolErrorWhenThePacketAtLowIsMissing) {
    PeerLine line;
    line.on_packet = [&](PeerLine& l, const Pkt& p) {
        if (p.type == 'N' && p.seq == 0 && l.count('Y') == 0) {
            l.send('S', 0, ktest::init_field('3', 4, 4));
        } else if (p.type == 'Y' && p.seq == 0) {
            l.chk = 3;
            l.send('F', 1, "P.TXT");
        } else if (p.type == 'Y' && p.seq == 1) {
            // The window is 2..5; 6 comes while 2 never arrived.
            for (int s : {3, 4, 5, 6}) l.send('D', s, "x");
        }
    };
    EXPECT_EQ(receive(line), KermitResult::Ended);
    ASSERT_FALSE(line.packets.empty());
    EXPECT_EQ(line.packets.back().type, 'E');
    EXPECT_EQ(line.packets.back().data, "Protocol Error");
}

TEST_F(KermitEngine, SendsWithWindowsAndResendsANakedPacket) {
    const XferTime stamp{2021, 3, 4, 5, 6, 7};
    std::string body = kermit::kermit_format_date(stamp);
    for (int i = 0; i < 300; ++i) body += static_cast<char>(i * 7);
    files_.files["a.bin"] = body;
    files_.times["a.bin"] = stamp;
    files_.files["b.bin"] = "second";
    PeerLine line;
    Receiver r;
    r.init = ktest::init_field('3', 12, 8);
    r.nak_once = 5;
    r.attach(line);
    EXPECT_EQ(send(line, {"*.bin"}), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(ktest::decode_field(r.files[0], true), body);
    EXPECT_EQ(ktest::decode_field(r.files[1], true), "second");
    EXPECT_EQ(line.count('F'), 2);
    EXPECT_EQ(line.count('A'), 2);
    auto first_attr = std::find_if(line.packets.begin(), line.packets.end(),
                                   [](const Pkt& p) { return p.type == 'A'; });
    ASSERT_NE(first_attr, line.packets.end());
    EXPECT_NE(first_attr->data.find("#120210304 05:06:07"), std::string::npos) << first_attr->data;
    EXPECT_EQ(line.packets.back().type, 'B');
    EXPECT_TRUE(params_.windows);
    EXPECT_EQ(params_.window, 8);
    int sends_of_5 = 0;
    for (auto& p : line.packets) sends_of_5 += p.type == 'D' && p.seq == 5;
    EXPECT_EQ(sends_of_5, 2);
    EXPECT_EQ(out_.files_done, 2);
    EXPECT_TRUE(status_.shown("1:Super Kermit"));
    EXPECT_TRUE(status_.shown("3:A.BIN        "));
}

TEST_F(KermitEngine, WildCardsThatMatchNothingSendNothing) {
    PeerLine line;
    EXPECT_EQ(send(line, {"*.zzz"}), KermitResult::Ended);
    EXPECT_EQ(line.sent.size(), 0u);
    EXPECT_TRUE(status_.shown("7:Finished"));
}

TEST_F(KermitEngine, CancelFileDuringABatchSendSkipsToTheNextFile) {
    files_.files["one.txt"] = std::string(2000, 'a') + std::string(2000, 'b');
    files_.files["two.txt"] = "two";
    PeerLine line;
    Receiver r;
    r.init = ktest::init_field('1', 8, 0);
    r.attach(line);
    status_.cancel_fn = [&] { return line.count('D') == 3 && r.files.empty() ? KermitStatus::kCancelFile : 0; };
    EXPECT_EQ(send(line, {"one.txt", "two.txt"}), KermitResult::Ended);
    ASSERT_EQ(r.eof_data.size(), 2u);
    EXPECT_EQ(r.eof_data[0], "D");
    EXPECT_EQ(r.eof_data[1], "");
    EXPECT_EQ(ktest::decode_field(r.files[1], true), "two");
    EXPECT_TRUE(status_.shown("7:Discarded"));
    EXPECT_EQ(out_.files_done, 1);
    EXPECT_EQ(out_.files_discarded, 1);
}

TEST_F(KermitEngine, ReceiverAnswersXAfterCancelFileAndDeletesTheFile) {
    PeerLine line;
    play_sender(line,
                {{'S', 0, ktest::init_field('1', 0, 0)},
                 {'F', 1, "GONE.TXT"},
                 {'D', 2, "abc"},
                 {'D', 3, "def"},
                 {'Z', 4, "D"},
                 {'B', 5, ""}},
                '1');
    status_.cancel_fn = [&] { return line.count('Y') == 3 ? KermitStatus::kCancelFile : 0; };
    EXPECT_EQ(receive(line), KermitResult::Ended);
    bool answered_x = false;
    for (auto& p : line.packets) answered_x |= p.type == 'Y' && p.seq == 3 && p.data == "X";
    EXPECT_TRUE(answered_x);
    EXPECT_FALSE(exists("gone.txt"));
    EXPECT_TRUE(status_.shown("7:Discarded"));
}

TEST_F(KermitEngine, SilentPeerGetsElevenTriesThenAnErrorPacket) {
    files_.files["f.txt"] = "x";
    PeerLine line;
    EXPECT_EQ(send(line, {"f.txt"}), KermitResult::Ended);
    EXPECT_EQ(line.count('S'), 11);
    ASSERT_EQ(line.packets.back().type, 'E');
    EXPECT_EQ(line.packets.back().data, "Other side timed out.");
    EXPECT_TRUE(out_.error);
    EXPECT_EQ(out_.error_text, "Timed out.");
}

TEST_F(KermitEngine, AdoptedBlockCheckIsRequestedInTheNextSendInit) {
    PeerLine line;
    play_sender(line, {{'S', 0, ktest::init_field('1', 0, 0)}, {'B', 1, ""}}, '1');
    EXPECT_EQ(receive(line), KermitResult::Ended);
    files_.files["f.txt"] = "x";
    PeerLine line2;
    Receiver r;
    r.init = ktest::init_field('1', 0, 0);
    r.attach(line2);
    EXPECT_EQ(send(line2, {"f.txt"}), KermitResult::Ended);
    ASSERT_FALSE(line2.packets.empty());
    EXPECT_EQ(line2.packets.front().type, 'S');
    EXPECT_EQ(line2.packets.front().data[7], '1');
}

// A declared length beyond the free space refuses the file; a store that
// cannot tell its free space (0) refuses nothing.
TEST_F(KermitEngine, DeclaredLengthBeyondTheFreeSpaceIsRefused) {
    struct Case {
        uint64_t free;
        std::string length_attr;
        bool refused;
    } cases[] = {
        {10000, "1%11111", true},
        {11111, "1%11111", false},
        {0, "1%11111", false},
        {uint64_t{1} << 50, "1J" + std::string(42, '9'), true},  // a petabyte free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length_attr + " free " + std::to_string(c.free));
        rig::reset();
        files_ = xt::MemFiles{};
        files_.free = c.free;
        out_ = KermitOutcome{};
        PeerLine line;
        play_sender(line,
                    {{'S', 0, ktest::init_field('3', 8, 0)},
                     {'F', 1, "BIG.DAT"},
                     {'A', 2, c.length_attr},
                     {'D', 3, "x"},
                     {'Z', 4, ""},
                     {'B', 5, ""}},
                    '3');
        EXPECT_EQ(receive(line), KermitResult::Ended);
        ASSERT_FALSE(line.packets.empty());
        if (c.refused) {
            EXPECT_EQ(line.packets.back().type, 'E');
            EXPECT_EQ(line.packets.back().data, "Not enough disk space");
            EXPECT_FALSE(exists("big.dat"));
        } else {
            EXPECT_EQ(out_.files_done, 1);
            EXPECT_EQ(files_.files["big.dat"], "x");
        }
    }
}

TEST_F(KermitEngine, ErrorFromTheSenderKeepsThePartialFile) {
    PeerLine line;
    play_sender(line,
                {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "HALF.TXT"}, {'D', 2, "abc"}, {'E', 3, "Disk error"}},
                '1');
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["half.txt"], "abc");
    EXPECT_TRUE(out_.error);
    EXPECT_EQ(out_.error_text, "Disk error");
    EXPECT_EQ(status_.end_lines(),
              (std::vector<std::string>{"Transfer failed: half.txt is incomplete, 3 bytes", "Disk error"}));
}

// A sender that dies mid-file: the partial file stays, and the end says so.
TEST_F(KermitEngine, SenderThatFallsSilentLeavesAnIncompleteFileThatIsReported) {
    PeerLine line;
    play_sender(line, {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "DEAD.TXT"}, {'D', 2, "abcde"}}, '1');
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["dead.txt"], "abcde");
    EXPECT_EQ(out_.error_text, "Timed out.");
    EXPECT_EQ(status_.ends, 1);
    EXPECT_EQ(status_.end_lines(), (std::vector<std::string>{"Transfer failed: dead.txt is incomplete, 5 bytes",
                                                            "No answer from the sender"}));
}

// A name that carries terminal commands is stored and shown made safe.
TEST_F(KermitEngine, ReceivedNameWithControlCharactersIsMadeSafe) {
    PeerLine line;
    play_sender(line,
                {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "#[[2JX"}, {'D', 2, "abc"}, {'Z', 3, ""},
                 {'B', 4, ""}},
                '1');
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["_[2jx"], "abc");
    EXPECT_TRUE(status_.shown("3:_[2jx        "));
    EXPECT_EQ(status_.ends, 0);
}

TEST_F(KermitEngine, BadParityLetterMakesNoTransfer) {
    PeerLine line;
    EXPECT_EQ(kermit_run(line, status_, files_, params_, XferDirection::Receive, 'M', {}, &out_), KermitResult::BadParity);
    EXPECT_EQ(line.sent.size(), 0u);
    EXPECT_EQ(kermit_run(line, status_, files_, params_, XferDirection::Receive, 'e', {}, &out_), KermitResult::Ended);  // lower case is fine
}

TEST_F(KermitEngine, WindowOpensWhenTheFirstDataPacketAfterTheAttributesIsLost) {
    PeerLine line;
    bool resent = false;
    line.on_packet = [&](PeerLine& l, const Pkt& p) {
        if (p.type == 'N' && p.seq == 0 && l.count('Y') == 0) {
            l.send('S', 0, ktest::init_field('3', 12, 4));
        } else if (p.type == 'Y' && p.seq == 0) {
            l.chk = 3;
            l.send('F', 1, "L.TXT");
        } else if (p.type == 'Y' && p.seq == 1) {
            l.send('A', 2, "1!9");
        } else if (p.type == 'Y' && p.seq == 2) {
            l.send('D', 4, "bb");  // 3 is lost on the way
            l.send('D', 5, "cc");
        } else if (p.type == 'N' && p.seq == 3 && !resent) {
            resent = true;
            l.send('D', 3, "aa");
        } else if (p.type == 'Y' && p.seq == 3) {
            l.send('Z', 6, "");
        } else if (p.type == 'Y' && p.seq == 6) {
            l.send('B', 7, "");
        }
    };
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_TRUE(resent);
    EXPECT_EQ(files_.files["l.txt"], "aabbcc");
    EXPECT_EQ(out_.files_done, 1);
}

// With parity on the line the high bit of a byte can only travel prefixed.
// A receiver that refuses the prefix gets an error packet for a file with
// eight-bit bytes, not the file with its high bits stripped.
TEST_F(KermitEngine, ParityLineWithoutEighthBitPrefixingRefusesAnEightBitFile) {
    struct Case {
        const char* name;
        std::string body;
        char qbin;  // the receiver's answer to our "&"
        bool refused;
    } cases[] = {
        {"eight-bit file, prefix refused", std::string("caf\xe9 ok"), 'N', true},
        {"eight-bit file, prefix agreed", std::string("caf\xe9 ok"), 'Y', false},
        {"seven-bit file, prefix refused", "plain text", 'N', false},
    };
    for (const auto& c : cases) {
        rig::reset();
        out_ = KermitOutcome{};
        params_ = kermit::KermitParams{};
        files_ = xt::MemFiles{};
        files_.files["f.txt"] = c.body;
        PeerLine line;
        line.parity = true;
        Receiver r;
        r.init = ktest::init_field('1', 8, 4);
        r.init[6] = c.qbin;
        r.attach(line);
        EXPECT_EQ(kermit_run(line, status_, files_, params_, XferDirection::Send, 'E', {"f.txt"}, &out_), KermitResult::Ended)
            << c.name;
        EXPECT_EQ(out_.error, c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(out_.error_text, kermit::kEightBitRefused) << c.name;
            ASSERT_FALSE(line.packets.empty());
            EXPECT_EQ(line.packets.back().type, 'E') << c.name;
            EXPECT_EQ(line.packets.back().data, kermit::kEightBitRefused) << c.name;
            EXPECT_EQ(line.count('F'), 0) << c.name;
            EXPECT_EQ(out_.files_done, 0) << c.name;
            continue;
        }
        ASSERT_EQ(r.files.size(), 1u) << c.name;
        kermit::KermitParams p;
        p.ebq_on = c.qbin == 'Y';
        p.rpt_on = true;
        uint8_t got[kermit::kMaxDecoded];
        size_t n = kermit::kermit_decode(p, reinterpret_cast<const uint8_t*>(r.files[0].data()),
                                         static_cast<int>(r.files[0].size()), got, sizeof got);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), n), c.body) << c.name;
        EXPECT_EQ(out_.files_done, 1) << c.name;
    }
}

// Selective repeat on receive: every packet overtaken by a later one is
// asked for at once, and asked for again when the line goes quiet (its
// resend lost) long before the time-out; each window ACK also repeats the
// one before, so one lost ACK does not hold the sender's window.
TEST_F(KermitEngine, ReceiverAsksForEveryGapAndAgainWhenTheLineGoesQuiet) {
    PeerLine line;
    std::string body;
    WindowedSender w = two_gaps_sender("G.TXT", body);
    ASSERT_EQ(w.fields.size(), 6u);
    std::vector<uint64_t> naks_of_3;
    std::vector<int> naked;
    w.on_nak = [&](PeerLine& l, WindowedSender& ws, int seq) {
        naked.push_back(seq);
        if (seq == 3) naks_of_3.push_back(platform::millis());
        if (seq != 3 || naks_of_3.size() > 1) ws.data(l, seq);  // the first resend of 3 is lost
    };
    w.attach(line);
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["g.txt"], body);
    EXPECT_EQ(out_.files_done, 1);
    ASSERT_EQ(naks_of_3.size(), 2u);
    EXPECT_LT(naks_of_3[1] - naks_of_3[0], 10000u);  // before the 10-second time-out
    EXPECT_NE(std::find(naked.begin(), naked.end(), 5), naked.end());
    int acks_of_4 = 0;
    for (auto& p : line.packets) acks_of_4 += p.type == 'Y' && p.seq == 4;
    EXPECT_GE(acks_of_4, 2);
}

// A windowed sender whose window cannot move (an ACK lost, the receiver
// silent) sends the oldest packet again once the line is quiet for a few
// round trips, not only after the time-out.
TEST_F(KermitEngine, SenderResendsTheOldestPacketWhenItsWindowIsStuck) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\n";
    files_.files["s.txt"] = body;
    PeerLine line;
    Receiver r;
    r.init = ktest::init_field('3', 12, 4);
    r.attach(line);
    auto inner = line.on_packet;
    std::vector<uint64_t> sends_of_5;
    line.on_packet = [&](PeerLine& l, const Pkt& p) {
        if (p.type == 'D' && p.seq == 5) {
            sends_of_5.push_back(platform::millis());
            if (sends_of_5.size() == 1) return;  // its ACK is lost
        }
        inner(l, p);
    };
    EXPECT_EQ(send(line, {"s.txt"}), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(ktest::decode_field(r.files[0], true), body);
    ASSERT_EQ(sends_of_5.size(), 2u);
    EXPECT_LT(sends_of_5[1] - sends_of_5[0], 10000u);  // before the 10-second time-out
}

// A receiver that says nothing past a gap (C-Kermit acknowledges nothing
// beyond a missing packet until it arrives): the packet holding the window
// goes again once its ACK is clearly late, while new packets are still
// being sent, not only when the window has filled and the line gone quiet.
TEST_F(KermitEngine, SenderResendsAPacketWhoseAckIsLateWhileTheWindowIsOpen) {
    std::string body;
    for (int i = 0; i < 250; ++i) body += "line " + std::to_string(i) + "\n";  // ~30 packets
    files_.files["s.txt"] = body;
    PeerLine line;
    line.paced = true;
    Receiver r;
    r.init = ktest::init_field('3', 12, 31);
    r.attach(line);
    auto inner = line.on_packet;
    std::vector<size_t> sends_of_5;  // how many packets had been sent by then
    bool gap = false;
    line.on_packet = [&](PeerLine& l, const Pkt& p) {
        if (p.type == 'D' && p.seq == 5) {
            sends_of_5.push_back(l.packets.size());
            if (sends_of_5.size() == 1) {
                gap = true;  // lost on the way
                return;
            }
            gap = false;
        }
        if (gap && p.type == 'D') {
            r.data[p.seq] = p.data;  // kept, not acknowledged
            return;
        }
        inner(l, p);
    };
    EXPECT_EQ(send(line, {"s.txt"}), KermitResult::Ended);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(ktest::decode_field(r.files[0], true), body);
    ASSERT_GE(sends_of_5.size(), 2u);
    EXPECT_LT(sends_of_5[1] - sends_of_5[0], 10u);  // a few packets later, not a window later
}

// Receiving with a full window (the packet at high has come, low has not)
// the sender can send nothing new, so a short silence is enough to ask
// for the gap again.
TEST_F(KermitEngine, ReceiverWithAFullWindowAsksAgainAfterAShortSilence) {
    PeerLine line;
    std::string body;
    for (int i = 0; i < 40; ++i) body += "row " + std::to_string(i) + "\n";
    auto fields = ktest::data_fields(body, 84);
    ASSERT_EQ(fields.size(), 4u);  // data packets 2..5: exactly a window of 4
    std::vector<uint64_t> naks_of_2;
    uint64_t last_data_at = 0;
    WindowedSender w;
    w.window = 4;
    w.name = "H.TXT";
    w.fields = fields;
    w.end_after = 2;
    w.z_seq = 6;
    w.send_data = [&](PeerLine& l, WindowedSender& ws) {
        for (int q : {3, 4, 5}) ws.data(l, q, static_cast<uint64_t>(q) * 10);  // 2 is lost
        last_data_at = platform::millis() + l.delay_ms + 50;
    };
    w.on_nak = [&](PeerLine& l, WindowedSender& ws, int seq) {
        if (seq != 2) return;
        naks_of_2.push_back(platform::millis());
        if (naks_of_2.size() > 1) ws.data(l, 2);  // the first NAK is lost
    };
    w.attach(line);
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["h.txt"], body);
    ASSERT_GE(naks_of_2.size(), 2u);
    EXPECT_LT(naks_of_2[1] - last_data_at, 300u);  // well before the open-window wait
}

// A sender answers NAKs in order: when the packet asked for second arrives
// while the one asked for first is still missing, that NAK or its answer
// was lost, and it is asked for again at once rather than after a silence.
TEST_F(KermitEngine, ReceiverAsksAgainForAGapOvertakenByALaterResend) {
    PeerLine line;
    std::string body;
    WindowedSender w = two_gaps_sender("K.TXT", body);
    ASSERT_EQ(w.fields.size(), 6u);
    std::vector<uint64_t> naks_of_3;
    uint64_t resend_of_5_at = 0;
    w.on_nak = [&](PeerLine& l, WindowedSender& ws, int seq) {
        if (seq == 3) {
            naks_of_3.push_back(platform::millis());
            if (naks_of_3.size() > 1) ws.data(l, 3);  // the answer to the first NAK is lost
        } else if (seq == 5 && !resend_of_5_at) {
            resend_of_5_at = platform::millis() + l.delay_ms;
            ws.data(l, 5);
        }
    };
    w.attach(line);
    EXPECT_EQ(receive(line), KermitResult::Ended);
    EXPECT_EQ(files_.files["k.txt"], body);
    ASSERT_GE(naks_of_3.size(), 2u);
    ASSERT_GT(resend_of_5_at, 0u);
    EXPECT_LE(naks_of_3[1], resend_of_5_at + 1);  // asked again as 5 came in
}

// On the real disk, in the current directory as Kermit receives: a planted
// entry under the arriving name is replaced, never written through; a
// directory stays and the file is refused.
TEST(KermitPlanted, ReceiveNeverWritesThroughWhatIsPlanted) {
    // The capitalised name arrives, and is stored in small letters.
    for (const auto& c : xt::kPlanted) {
        SCOPED_TRACE(c.what);
        rig::reset();
        rig::TempDir dir;
        ASSERT_TRUE(xt::plant(dir, "victim.txt", c.kind));
        char buf[4096];
        std::string old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        PeerLine line;
        play_sender(line,
                    {{'S', 0, ktest::init_field('1', 0, 0)}, {'F', 1, "VICTIM.TXT"}, {'D', 2, "fresh"}, {'Z', 3, ""},
                     {'B', 4, ""}},
                    '1');
        ktest::Status status;
        kermit::KermitParams params;
        KermitOutcome out;
        EXPECT_EQ(kermit_run(line, status, xfer_disk_files(), params, XferDirection::Receive, 'N', {}, &out), KermitResult::Ended);
        ASSERT_EQ(chdir(old.c_str()), 0);
        EXPECT_TRUE(xt::outside_untouched(dir));
        if (c.kind == xt::Planted::Dir) {
            EXPECT_TRUE(xt::is_directory(dir, "victim.txt"));
            EXPECT_EQ(out.error_text, "Can't open file");
        } else {
            EXPECT_TRUE(xt::is_regular(dir, "victim.txt"));
            EXPECT_EQ(dir.read("victim.txt"), "fresh");
            EXPECT_EQ(out.files_done, 1);
        }
    }
}
