// Our Kermit engine against C-Kermit and G-Kermit over a pty pair, both
// directions: batches of text and binary files, windows on and off,
// parity, the three block checks, file dates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "interop/kermit_peer.h"
#include "rig/fd_line.h"
#include "platform/clock.h"
#include "rig/rig.h"
#include "rig/tempdir.h"

namespace {

// An even second: the file date travels with two-second resolution.
constexpr long long kStamp = 1589710830;  // 2020-05-17, local time of day varies

struct Case {
    const char* name;
    const char* peer;   // "kermit" or "gkermit"
    int window;         // the peer's window size (C-Kermit), 1 = stop and wait
    int check;          // block check type the sender asks for
    char parity;        // 'N' or 'E' on both sides
    // Our side with the program's own offers (long packets, cautious
    // prefixing, streaming where the line is reliable) instead of the plain
    // protocol's; window 0 leaves C-Kermit at its own default.
    bool extensions = false;
    bool reliable = false;  // our line says it is reliable end to end
};

// The program's offers as korvex.conf's defaults give them.
void use_extensions(const Case& c, kermit::KermitParams& p) {
    if (!c.extensions) return;
    p.my_maxlx = 4096;
    p.cautious = true;
    p.stream_mode = kermit::KermitStreaming::Auto;
}

// The std::string makes this compare the characters; two const char pointers would compare
// addresses.
bool ckermit(const Case& c) { return c.peer == std::string("kermit"); }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Files {
    std::vector<std::pair<std::string, std::string>> list;  // name, contents
};

// The set covers plain text, data spanning many packets, a file with no data at all and a short
// one of awkward bytes. The names are repeated in the msend command of PeerSendsBatchToUs, so a
// change here needs one there too.
Files make_files() {
    Files f;
    f.list.push_back({"text.txt", kt::text_lines(30000, 1)});
    f.list.push_back({"binary.bin", kt::random_bytes(40000, 2)});
    f.list.push_back({"empty.dat", ""});
    // The length 10 is explicit because the first byte is NUL, and without it the string would be
    // empty. The bytes mix control characters, values with the eighth bit set and #, & and ~,
    // which Kermit uses as prefixes and must therefore quote.
    f.list.push_back({"small.bin", std::string("\x00\x01\x7f\x80\xff#&~\r\n", 10)});
    return f;
}

// C-Kermit takes its settings from a command file; the action follows them.
std::vector<std::string> ckermit_args(const Case& c, const std::string& dir, const std::string& action) {
    std::string cmds = "set delay 0\nset transfer mode manual\nset file scan off\nset file type binary\n";
    if (c.window > 0) cmds += "set window " + std::to_string(c.window) + "\n";
    cmds += "set block-check " + std::to_string(c.check) + "\n";
    if (c.parity == 'E') cmds += "set parity even\n";
    // KT_CKLOG=dir keeps C-Kermit's packet log of each run there.
    if (const char* log = std::getenv("KT_CKLOG"))
        cmds += "log packets " + std::string(log) + "/" + action.substr(0, action.find(' ')) + ".pkt\n";
    cmds += action + "\nexit\n";
    kt::write_file(dir + "/peer.ksc", cmds);
    return {"kermit", "peer.ksc", "-Y", "-q"};
}

// Only the parity is passed on. The check value of a gkermit row is therefore what G-Kermit is
// expected to ask for by itself, not a setting.
std::vector<std::string> gkermit_args(const Case& c) {
    std::vector<std::string> a = {"gkermit", "-q", "-i"};
    if (c.parity == 'E') {
        a.push_back("-p");
        a.push_back("e");
    }
    return a;
}

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KermitInterop : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        rig::reset();
        platform::clock_use_real();
        if (!kt::have_program(GetParam().peer)) GTEST_SKIP() << GetParam().peer << " is not installed";
        ours_ = std::make_unique<rig::TempDir>();
        theirs_ = std::make_unique<rig::TempDir>();
        char buf[4096];
        old_cwd_ = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(ours_->path().c_str()), 0);
    }
    void TearDown() override {
        if (!old_cwd_.empty()) [[maybe_unused]] int r = chdir(old_cwd_.c_str());
    }
    // Runs the peer (args, in its directory) on a pty and our engine on the
    // other end (direction 1 receives, 2 sends names); both end well with
    // every file done.
    void exchange(const std::vector<std::string>& args, XferDirection direction,
                  const std::vector<std::string>& names, size_t files, kermit::KermitParams& params,
                  kt::RecordingStatus& status) {
        kt::Pty pty = kt::Pty::open();
        ASSERT_GE(pty.master, 0);
        kt::Peer peer = kt::Peer::spawn(args, pty.slave, theirs_->path(), theirs_->file("peer.log"));
        KermitOutcome out;
        KermitResult rc = KermitResult::Cancelled;
        {
            rig::FdLine line(pty.master);
            line.is_reliable = GetParam().reliable;
            use_extensions(GetParam(), params);
            rc = kermit_run(line, status, params, direction, GetParam().parity, names, &out);
        }
        int peer_rc = peer.wait(10000);
        pty.close();
        EXPECT_EQ(rc, KermitResult::Ended);
        EXPECT_FALSE(out.error) << out.error_text;
        EXPECT_EQ(out.files_done, static_cast<int>(files));
        EXPECT_EQ(peer_rc, 0) << kt::read_file(theirs_->file("peer.log"));
    }
    std::unique_ptr<rig::TempDir> ours_, theirs_;
    std::string old_cwd_;
};

TEST_P(KermitInterop, PeerSendsBatchToUs) {
    const Case& c = GetParam();
    Files files = make_files();
    std::vector<std::string> args = gkermit_args(c);
    args.push_back("-s");
    for (auto& [name, data] : files.list) {
        kt::write_file(theirs_->file(name), data);
        kt::set_mtime(theirs_->file(name), kStamp);
        args.push_back(name);
    }
    if (ckermit(c)) args = ckermit_args(c, theirs_->path(), "msend text.txt binary.bin empty.dat small.bin");
    kermit::KermitParams params;
    kt::RecordingStatus status;
    exchange(args, XferDirection::Receive, {}, files.list.size(), params, status);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(status.shown("7:Finished"));
    EXPECT_TRUE(status.shown(c.window != 1 && ckermit(c) ? "1:Super Kermit" : "1:Kermit      "));
    for (auto& [name, data] : files.list) {
        // The peer sends the common form (upper case); we keep it as sent.
        std::string got = ours_->file(kermit::kermit_local_name(kermit::kermit_remote_name(name)));
        EXPECT_EQ(kt::read_file(got), data) << name;
        // G-Kermit sends no date attribute.
        if (ckermit(c)) {
            EXPECT_EQ(kt::mtime_of(got), kStamp) << name;
        }
    }
    EXPECT_EQ(params.chk_req, c.check);
    if (c.extensions) {
        EXPECT_EQ(params.streaming, c.reliable);
    }
}

TEST_P(KermitInterop, WeSendBatchToPeer) {
    const Case& c = GetParam();
    Files files = make_files();
    for (auto& [name, data] : files.list) {
        kt::write_file(ours_->file(name), data);
        kt::set_mtime(ours_->file(name), kStamp);
    }
    std::vector<std::string> args = gkermit_args(c);
    args.push_back("-r");
    if (ckermit(c)) args = ckermit_args(c, theirs_->path(), "receive");
    kermit::KermitParams params;
    params.chk_req = c.check;  // as left by an earlier exchange
    kt::RecordingStatus status;
    exchange(args, XferDirection::Send, {"*.*"}, files.list.size(), params, status);
    if (HasFatalFailure()) return;
    EXPECT_EQ(params.windows, c.window != 1 && ckermit(c));
    if (c.extensions) {
        EXPECT_GT(params.long_len, 94);
        EXPECT_EQ(params.streaming, c.reliable);
    }
    for (auto& [name, data] : files.list) {
        std::string got = theirs_->file(lower(kermit::kermit_remote_name(name)));
        EXPECT_EQ(kt::read_file(got), data) << name;
        if (ckermit(c)) {
            EXPECT_EQ(kt::mtime_of(got), kStamp) << name;
        }
    }
}

const Case kCases[] = {
    {"ckermit_windows31_crc", "kermit", 31, 3, 'N'},
    {"ckermit_windows8_check2", "kermit", 8, 2, 'N'},
    {"ckermit_stopwait_check1", "kermit", 1, 1, 'N'},
    {"ckermit_windows_even_parity", "kermit", 31, 3, 'E'},
    {"ckermit_stopwait_even_parity", "kermit", 1, 2, 'E'},
    {"gkermit", "gkermit", 1, 3, 'N'},
    {"gkermit_even_parity", "gkermit", 1, 3, 'E'},
    {"ckermit_defaults_long_packets", "kermit", 0, 3, 'N', true},
    {"ckermit_defaults_streaming", "kermit", 0, 3, 'N', true, true},
    {"ckermit_long_packets_even_parity", "kermit", 0, 3, 'E', true},
    {"gkermit_long_packets", "gkermit", 1, 3, 'N', true},
    {"gkermit_streaming", "gkermit", 1, 3, 'N', true, true},
};

// Gives names such as Peers/KermitInterop.WeSendBatchToPeer/gkermit instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Peers, KermitInterop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
