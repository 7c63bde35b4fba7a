// One file transfer over the simulated line: our engine against C-Kermit in
// either direction, or C-Kermit against C-Kermit, with the same settings.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "interop/kermit_peer.h"
#include "interop/kermit_relay.h"
#include "linesim/linesim.h"
#include "rig/fd_line.h"

namespace kt {

enum class Pairing { OursToCkermit, CkermitToOurs, CkermitToCkermit };

struct SessionConfig {
    Pairing pairing = Pairing::OursToCkermit;
    LineRelay::Config line;
    int window = 31;           // 1: stop and wait
    int check = 3;
    std::string send_dir, recv_dir;
    std::string name = "data.bin";
    std::string data;
    int timeout_ms = 120000;
    // The project's line simulator (bit errors at error_rate) instead of
    // this folder's relay, which also times the transfer from the first
    // file header for the efficiency figures.
    bool use_linesim = false;
    // C-Kermit as the sender prefixes every control character, as our
    // encoding does, instead of its cautious default.
    bool ck_prefix_all = false;
    // Each side at its own defaults: C-Kermit with no packet-length,
    // window or streaming settings, ours with the program's offers (long
    // packets, cautious prefixing, streaming where the line is reliable).
    bool defaults = false;
    // The line is reliable end to end (as a TCP connection is): our line
    // says so, and C-Kermit is told (set reliable on), as a C-Kermit that
    // made the connection would know.
    bool reliable = false;
};

struct SessionResult {
    bool sender_ok = false;     // the sending side reports success
    bool receiver_ok = false;   // the receiving side reports success
    bool identical = false;     // the received file equals the sent one
    KermitOutcome ours;
    int rc_send = -1, rc_recv = -1;
    LineRelay::Stats line;
    double line_seconds = 0;    // from the first file header to the last byte
    double efficiency = 0;      // file bytes / (line seconds x baud / 10)
};

inline std::vector<std::string> ckermit_script(const SessionConfig& c, const std::string& dir,
                                               const std::string& action) {
    std::string cmds = "set delay 0\nset transfer mode manual\nset file scan off\nset file type binary\n";
    if (!c.defaults)
        cmds += "set streaming off\nset reliable off\nset receive packet-length 90\n"
                "set send packet-length 90\nset window " +
                std::to_string(c.window) + "\nset block-check " + std::to_string(c.check) + "\n";
    if (c.reliable) cmds += "set reliable on\n";
    cmds += std::string(c.ck_prefix_all ? "set prefixing all\n" : "") +
                       (std::getenv("KT_CKLOG") ? "log packets " + dir + "/ck.pkt\n" : std::string()) + action +
                       "\nexit\n";
    write_file(dir + "/peer.ksc", cmds);
    return {"kermit", "peer.ksc", "-Y", "-q"};
}

inline int open_raw(const std::string& slave) {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Runs our engine in a directory on one end of the line: 0, as a peer's
// exit status, when it ran to the end (KermitResult::Ended), else nonzero.
inline int run_ours(const std::string& slave, const std::string& dir, XferDirection direction,
                    const std::string& name, int check, KermitOutcome* out, int outq_fd = -1,
                    int baud = 115200, const SessionConfig* extensions = nullptr) {
    int fd = open_raw(slave);
    kermit::KermitParams params;
    params.chk_req = check;
    if (extensions && extensions->defaults) {
        params.my_maxlx = 4096;
        params.cautious = true;
        params.stream_mode = kermit::KermitStreaming::Auto;
    }
    char cwd[4096];
    std::string back = getcwd(cwd, sizeof cwd) ? cwd : ".";
    int rc = -9;
    if (fd >= 0 && chdir(dir.c_str()) == 0) {
        rig::FdLine line(fd, baud / 100, outq_fd);
        line.is_reliable = extensions && extensions->reliable;
        RecordingStatus status;
        const KermitResult k = kermit_run(line, status, params, direction, 'N', {name}, out);
        rc = k == KermitResult::Ended ? 0 : -1;
        [[maybe_unused]] int x = chdir(back.c_str());
    }
    if (fd >= 0) ::close(fd);
    return rc;
}

inline SessionResult run_session(const SessionConfig& c) {
    SessionResult r;
    Pty a = Pty::open(), b = Pty::open();  // a: the sender's end, b: the receiver's
    write_file(c.send_dir + "/" + c.name, c.data);
    std::unique_ptr<LineRelay> relay;
    std::unique_ptr<linesim::Relay> sim;
    if (c.use_linesim) {
        linesim::Config lc;
        lc.baud = c.line.baud;
        lc.delay_us = static_cast<uint64_t>(c.line.delay_ms) * 1000;
        lc.a_to_b.bit_error = lc.b_to_a.bit_error = c.line.error_rate;
        lc.seed = c.line.seed;
        sim = std::make_unique<linesim::Relay>(linesim::End{a.master, a.master}, linesim::End{b.master, b.master}, lc);
        sim->start();
    } else {
        relay = std::make_unique<LineRelay>(a.master, b.master, c.line);
    }
    const std::string send_cmd = "send " + c.name;
    switch (c.pairing) {
    case Pairing::CkermitToCkermit: {
        Peer rb = Peer::spawn(ckermit_script(c, c.recv_dir, "receive"), b.slave, c.recv_dir, c.recv_dir + "/peer.log");
        Peer sa = Peer::spawn(ckermit_script(c, c.send_dir, send_cmd), a.slave, c.send_dir, c.send_dir + "/peer.log");
        r.rc_send = sa.wait(c.timeout_ms);
        r.rc_recv = rb.wait(15000);
        r.sender_ok = r.rc_send == 0;
        r.receiver_ok = r.rc_recv == 0;
        break;
    }
    case Pairing::OursToCkermit: {
        Peer rb = Peer::spawn(ckermit_script(c, c.recv_dir, "receive"), b.slave, c.recv_dir, c.recv_dir + "/peer.log");
        r.rc_send = run_ours(a.slave, c.send_dir, XferDirection::Send, c.name, c.check, &r.ours,
                             a.master, c.line.baud, &c);
        r.rc_recv = rb.wait(15000);
        r.sender_ok = r.rc_send == 0 && r.ours.files_done == 1 && !r.ours.error;
        r.receiver_ok = r.rc_recv == 0;
        break;
    }
    case Pairing::CkermitToOurs: {
        Peer sa = Peer::spawn(ckermit_script(c, c.send_dir, send_cmd), a.slave, c.send_dir, c.send_dir + "/peer.log");
        r.rc_recv = run_ours(b.slave, c.recv_dir, XferDirection::Receive, "", c.check, &r.ours,
                             b.master, c.line.baud, &c);
        r.rc_send = sa.wait(15000);
        r.sender_ok = r.rc_send == 0;
        r.receiver_ok = r.rc_recv == 0 && r.ours.files_done == 1 && !r.ours.error;
        break;
    }
    }
    if (relay) {
        relay->stop();
        r.line = relay->stats();
    } else {
        sim->stop();
        linesim::Stats st = sim->stats();
        r.line.bytes[0] = static_cast<long long>(st.bytes[0]);
        r.line.bytes[1] = static_cast<long long>(st.bytes[1]);
        r.line.corrupted = static_cast<long long>(st.faults[0] + st.faults[1]);
    }
    if (std::getenv("KT_CKLOG")) {
        write_file("/tmp/ck_send.pkt", read_file(c.send_dir + "/ck.pkt"));
        write_file("/tmp/ck_recv.pkt", read_file(c.recv_dir + "/ck.pkt"));
    }
    a.close();
    b.close();
    r.line_seconds = r.line.header_us < 0 ? 0 : static_cast<double>(r.line.last_us - r.line.header_us) / 1e6;
    // C-Kermit sends names in the common form (upper case) and we keep what
    // arrives; our names arrive in lower case at C-Kermit.
    std::string got = read_file(c.recv_dir + "/" + c.name);
    if (c.pairing == Pairing::CkermitToOurs)
        got = read_file(c.recv_dir + "/" + kermit::kermit_local_name(kermit::kermit_remote_name(c.name)));
    r.identical = got == c.data;
    if (r.line_seconds > 0)
        r.efficiency = static_cast<double>(c.data.size()) / (r.line_seconds * c.line.baud / 10.0);
    return r;
}

}  // namespace kt
