// Our Kermit engine against C-Kermit and G-Kermit over a pty pair, both
// directions: batches of text and binary files, windows on and off,
// parity, the three block checks, file dates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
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
};

bool ckermit(const Case& c) { return c.peer == std::string("kermit"); }

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Files {
    std::vector<std::pair<std::string, std::string>> list;  // name, contents
};

Files make_files() {
    Files f;
    f.list.push_back({"text.txt", kt::text_lines(30000, 1)});
    f.list.push_back({"binary.bin", kt::random_bytes(40000, 2)});
    f.list.push_back({"empty.dat", ""});
    f.list.push_back({"small.bin", std::string("\x00\x01\x7f\x80\xff#&~\r\n", 10)});
    return f;
}

// C-Kermit takes its settings from a command file; the action follows them.
std::vector<std::string> ckermit_args(const Case& c, const std::string& dir, const std::string& action) {
    std::string cmds = "set delay 0\nset transfer mode manual\nset file scan off\nset file type binary\nset window " + std::to_string(c.window) +
                       "\nset block-check " + std::to_string(c.check) + "\n";
    if (c.parity == 'E') cmds += "set parity even\n";
    cmds += action + "\nexit\n";
    kt::write_file(dir + "/peer.ksc", cmds);
    return {"kermit", "peer.ksc", "-Y", "-q"};
}

std::vector<std::string> gkermit_args(const Case& c) {
    std::vector<std::string> a = {"gkermit", "-q", "-i"};
    if (c.parity == 'E') {
        a.push_back("-p");
        a.push_back("e");
    }
    return a;
}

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
    kt::Pty pty = kt::Pty::open();
    ASSERT_GE(pty.master, 0);
    kt::Peer peer = kt::Peer::spawn(args, pty.slave, theirs_->path(), theirs_->file("peer.log"));
    kermit::KermitParams params;
    KermitOutcome out;
    KermitResult rc = KermitResult::Cancelled;
    {
        rig::FdLine line(pty.master);
        kt::RecordingStatus status;
        rc = kermit_run(line, status, params, XferDirection::Receive, c.parity, {}, &out);
        EXPECT_TRUE(status.shown("7:Finished"));
        EXPECT_TRUE(status.shown(c.window > 1 && ckermit(c) ? "1:Super Kermit"
                                                                                  : "1:Kermit      "));
    }
    int peer_rc = peer.wait(10000);
    pty.close();
    EXPECT_EQ(rc, KermitResult::Ended);
    EXPECT_FALSE(out.error) << out.error_text;
    EXPECT_EQ(out.files_done, static_cast<int>(files.list.size()));
    EXPECT_EQ(peer_rc, 0) << kt::read_file(theirs_->file("peer.log"));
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
    kt::Pty pty = kt::Pty::open();
    ASSERT_GE(pty.master, 0);
    kt::Peer peer = kt::Peer::spawn(args, pty.slave, theirs_->path(), theirs_->file("peer.log"));
    kermit::KermitParams params;
    params.chk_req = c.check;  // as left by an earlier exchange
    KermitOutcome out;
    KermitResult rc = KermitResult::Cancelled;
    {
        rig::FdLine line(pty.master);
        kt::RecordingStatus status;
        rc = kermit_run(line, status, params, XferDirection::Send, c.parity, {"*.*"}, &out);
    }
    int peer_rc = peer.wait(10000);
    pty.close();
    EXPECT_EQ(rc, KermitResult::Ended);
    EXPECT_FALSE(out.error) << out.error_text;
    EXPECT_EQ(out.files_done, static_cast<int>(files.list.size()));
    EXPECT_EQ(peer_rc, 0) << kt::read_file(theirs_->file("peer.log"));
    EXPECT_EQ(params.windows, c.window > 1 && ckermit(c));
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
};

INSTANTIATE_TEST_SUITE_P(Peers, KermitInterop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
