// The telnet codec alone: what a host's bytes become for the program, and
// what it answers.
#include <gtest/gtest.h>
#include <libtelnet.h>

#include <string>
#include <vector>

#include "serial/out_queue.h"
#include "serial/telnet_codec.h"

namespace {

using serial::OutQueue;
using serial::TelnetCodec;
using S = std::string;

constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0', WILL = '\xfb', DO = '\xfd', DONT = '\xfe';
constexpr char ECHO_ = 1, TTYPE = 24, NAWS = 31, COMPRESS = 85, COMPRESS2 = 86;

const S kWillBinary{IAC, WILL, '\0'};
const S kWontBinary{IAC, '\xfc', '\0'};
const S kTtypeSend{IAC, SB, TTYPE, 1, IAC, SE};

S sb(char option, const S& body) { return S{IAC, SB, option} + body + S{IAC, SE}; }

struct Decoded {
    S data;
    S wire;  // what the codec queued after its opening negotiation
};

// Each chunk decoded in turn, as the socket delivered them.
Decoded decode_all(TelnetCodec::Role role, const std::vector<S>& chunks) {
    TelnetCodec codec(role);
    OutQueue wire;
    codec.start(&wire);
    wire.sent(wire.size());
    Decoded d;
    for (const auto& c : chunks) codec.decode(c.data(), c.size(), &d.data, &wire);
    d.wire.assign(wire.front(), wire.size());
    return d;
}

// The same bytes in chunks of n.
std::vector<S> chunked(const S& bytes, size_t n) {
    std::vector<S> out;
    for (size_t at = 0; at < bytes.size(); at += n) out.push_back(bytes.substr(at, n));
    return out;
}

TEST(TelnetCodec, CarriageReturnNulIsABareCarriageReturnUnlessBinary) {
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
    for (auto role : {TelnetCodec::Role::client, TelnetCodec::Role::server})
        for (const auto& c : cases) EXPECT_EQ(decode_all(role, c.chunks).data, c.want) << c.what;
}

// A subnegotiation longer than the codec takes is dropped whole: none of it
// shows as data and it is not answered; the stream after it goes on.
TEST(TelnetCodec, AnOverLongSubnegotiationIsDroppedWhole) {
    const S big(10u << 20, 'x');
    S with_iacs;
    for (int i = 0; i < 4000; ++i) with_iacs += S{'y', IAC, IAC};
    const S send_padded = S{IAC, SB, TTYPE, 1} + S(TelnetCodec::kMaxSubnegotiation, ' ') + S{IAC, SE};
    struct Case {
        const char* what;
        S bytes;
        size_t chunk;
        S want;
    } cases[] = {
        {"10 MB, one read", "a" + sb(TTYPE, big) + "b", big.size() + 16, "ab"},
        {"10 MB, 4 KB reads", "a" + sb(TTYPE, big) + "b", 4096, "ab"},
        {"4 KB, byte by byte", "a" + sb(NAWS, S(4096, 'z')) + "b", 1, "ab"},
        {"doubled IACs inside", "a" + sb(TTYPE, with_iacs) + "b", 1000, "ab"},
        {"an unknown option", "a" + sb('\x99', big) + "b", 65536, "ab"},
        {"a request padded past the limit", "a" + send_padded + "b", 7, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode_all(TelnetCodec::Role::client, chunked(c.bytes, c.chunk));
        EXPECT_EQ(d.data, c.want);
        EXPECT_EQ(d.wire.find(S{IAC, SB, TTYPE, 0}), S::npos) << "answered";
    }
}

// Short ones still work, and one that a command cuts short is dropped with
// the command taken.
TEST(TelnetCodec, SubnegotiationsWithinTheLimitAreTaken) {
    const Decoded ask = decode_all(TelnetCodec::Role::client, chunked("a" + kTtypeSend + "b", 1));
    EXPECT_EQ(ask.data, "ab");
    EXPECT_NE(ask.wire.find(S{IAC, SB, TTYPE, 0}), S::npos);

    const S cut = S{IAC, SB, TTYPE, 1, IAC, WILL, ECHO_} + "c";
    const Decoded d = decode_all(TelnetCodec::Role::client, {cut});
    EXPECT_EQ(d.data, "c");
    EXPECT_EQ(d.wire.find(S{IAC, SB, TTYPE, 0}), S::npos);
}

// The host starts a compressed stream we never agreed to (we answer DONT to
// its WILL COMPRESS2): what follows is shown as it came, never inflated.
TEST(TelnetCodec, ARefusedCompressionIsNeverInflated) {
    // What a host that starts MCCP2 anyway sends for 200 KB of NULs.
    S host_wire;
    static const telnet_telopt_t none[] = {{-1, 0, 0}};
    telnet_t* host = telnet_init(
        none,
        [](telnet_t*, telnet_event_t* ev, void* user) {
            if (ev->type == TELNET_EV_SEND) static_cast<S*>(user)->append(ev->data.buffer, ev->data.size);
        },
        0, &host_wire);
    telnet_begin_compress2(host);
    const S nuls(200000, '\0');
    telnet_send(host, nuls.data(), nuls.size());
    telnet_free(host);
    ASSERT_LT(host_wire.size(), 5000u);

    const Decoded refused = decode_all(TelnetCodec::Role::client, {S{IAC, WILL, COMPRESS2}, host_wire});
    EXPECT_NE(refused.wire.find(S{IAC, DONT, COMPRESS2}), S::npos);
    EXPECT_LE(refused.data.size(), host_wire.size());

    struct Case {
        const char* what;
        S bytes;
    } cases[] = {
        {"MCCP2 marker", sb(COMPRESS2, "") + "plain"},
        {"MCCP1 marker", S{IAC, SB, COMPRESS, WILL, SE} + "plain"},
    };
    for (const auto& c : cases)
        for (auto role : {TelnetCodec::Role::client, TelnetCodec::Role::server})
            EXPECT_EQ(decode_all(role, chunked(c.bytes, 1)).data, "plain") << c.what;
}

// A host that asks again and again and never reads: its answers wait once
// each, whole, and never more than the queue's room.
TEST(TelnetCodec, AStormOfRequestsIsAnsweredOnceWhole) {
    S storm;
    for (int i = 0; i < 20000; ++i) storm += S{IAC, DO, TTYPE} + kTtypeSend + S{IAC, DO, NAWS, IAC, DONT, NAWS};
    const S will_ttype{IAC, WILL, TTYPE};
    const S ttype_is = S{IAC, SB, TTYPE, 0} + "ANSI" + S{IAC, SE};
    const S will_naws{IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE};
    const S wont_naws{IAC, '\xfc', NAWS};
    for (size_t chunk : {size_t{1}, size_t{4096}}) {
        const Decoded d = decode_all(TelnetCodec::Role::client, chunked(storm, chunk));
        EXPECT_LE(d.wire.size(), OutQueue::kAnswerRoom);
        EXPECT_EQ(d.wire, will_ttype + ttype_is + will_naws + wont_naws);
    }
}

TEST(OutQueue, AnswersAreBoundedAndNotRepeatedWhileTheyWait) {
    OutQueue q;
    q.data("data");
    EXPECT_TRUE(q.answer("one"));
    EXPECT_FALSE(q.answer("one"));
    EXPECT_TRUE(q.answer("two"));
    EXPECT_EQ(S(q.front(), q.size()), "dataonetwo");
    // Once an answer has begun to go out, an equal one is queued again.
    q.sent(5);
    EXPECT_TRUE(q.answer("one"));
    EXPECT_FALSE(q.answer("two"));
    EXPECT_EQ(S(q.front(), q.size()), "netwoone");
    // Distinct answers fill the room, then are dropped; the queue is full.
    OutQueue full;
    int queued = 0;
    for (int i = 0; i < 10000; ++i) queued += full.answer("answer " + std::to_string(i)) ? 1 : 0;
    EXPECT_LE(full.size(), OutQueue::kAnswerRoom);
    EXPECT_GT(full.answers_dropped(), 0u);
    EXPECT_TRUE(full.answers_full());
    full.sent(full.size());
    EXPECT_FALSE(full.answers_full());
    full.clear();
    EXPECT_TRUE(full.empty());
}

}  // namespace
