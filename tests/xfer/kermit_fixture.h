// A scripted Kermit peer on the scripted line (rig/script_line.h): the
// engine's packets are parsed and handed to a script, whose answers arrive
// after a short delay.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "rig/script_line.h"
#include "xfer/kermit.h"

namespace ktest {

struct Pkt {
    char type;
    int seq;
    std::string data;
};

// The engine's packets are parsed as they are written and handed to
// on_packet, whose answers arrive delay_ms later.
class PeerLine : public rig::ScriptLine {
public:
    PeerLine() {
        baud = 96;
        on_write = [this](const std::string& bytes) { read_packet(bytes); };
    }
    std::function<void(PeerLine&, const Pkt&)> on_packet;
    std::vector<Pkt> packets;       // every packet the engine sent, parsed
    int chk = 1;                    // block check of what the peer sends
    uint64_t delay_ms = 5;
    bool parity = false;            // the engine's characters carry parity

    // Queues bytes (or a packet) to arrive after the delay; with a paced
    // hidden queue, counted from when the packet being answered has left
    // the line.
    void answer(const std::string& bytes, uint64_t extra_ms = 0) {
        deliver(bytes, delay_ms + extra_ms + queued_ms_);
    }
    bool long_packets = false;      // a field too long for a normal packet goes as a long one
    void send(char type, int seq, const std::string& data, uint64_t extra_ms = 0) {
        kermit::KermitParams p;
        if (long_packets) p.long_len = kermit::kMaxLongLen;
        static uint8_t out[kermit::kMaxWire];
        int n = kermit::kermit_frame(p, 'N', type == 'S' ? 1 : chk, type, seq,
                                     reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), out);
        answer(std::string(reinterpret_cast<char*>(out), n), extra_ms);
    }
    int count(char type) const {
        int n = 0;
        for (auto& p : packets) n += p.type == type;
        return n;
    }

private:
    void read_packet(std::string line) {
        if (parity)
            for (auto& c : line) c = static_cast<char>(c & 0x7f);
        if (!line.empty()) line.pop_back();  // EOL
        for (int c : {3, 2, 1}) {
            kermit::KermitPacket pk;
            char t = kermit::kermit_parse(reinterpret_cast<const uint8_t*>(line.data()),
                                          static_cast<int>(line.size()), c, pk, kermit::kMaxLongLen);
            if (t == 'Q') continue;
            Pkt p{t, pk.seq, std::string(reinterpret_cast<char*>(pk.data), static_cast<size_t>(pk.len))};
            packets.push_back(p);
            queued_ms_ = hidden_queue && paced ? tx_left_us() / 1000 : 0;
            if (on_packet) on_packet(*this, p);
            queued_ms_ = 0;
            break;
        }
    }
    uint64_t queued_ms_ = 0;  // hidden queue: how long the packet being answered still waits
};

struct Status : RecordsEnd<KermitStatus> {
    std::vector<std::string> fields;  // "row:text"
    std::function<int()> cancel_fn;
    int alerts = 0;
    void kermit_field(int row, const char* text) override { fields.push_back(std::to_string(row) + ":" + text); }
    int kermit_cancel() override { return cancel_fn ? cancel_fn() : 0; }
    void alert() override { ++alerts; }
    bool shown(const std::string& s) const {
        for (auto& f : fields)
            if (f == s) return true;
        return false;
    }
};

// A sender that sends each packet when the one before is acknowledged.
inline void play_sender(PeerLine& line, std::vector<Pkt> pkts, char chkt) {
    auto i = std::make_shared<size_t>(0);
    line.on_packet = [pkts, i, chkt](PeerLine& l, const Pkt& p) {
        if (*i >= pkts.size()) return;
        if (p.type == 'N' && p.seq == pkts[*i].seq) {
            l.send(pkts[*i].type, pkts[*i].seq, pkts[*i].data);
        } else if (p.type == 'Y' && p.seq == pkts[*i].seq) {
            if (pkts[*i].type == 'S') l.chk = chkt - '0';
            if (++*i < pkts.size()) l.send(pkts[*i].type, pkts[*i].seq, pkts[*i].data);
        }
    };
}

// A receiver that acknowledges everything; data packets are collected.
struct Receiver {
    std::map<int, std::string> data;  // by sequence number, for one file
    std::vector<std::string> files;
    std::vector<std::string> eof_data;
    std::string cur;
    std::string init;
    int nak_once = -1;  // this data sequence number is NAKed the first time
    std::function<std::string(const Pkt&)> ack_data;
    bool ack_data_packets = true;  // false: a streaming receiver's silence
    void attach(PeerLine& line) {
        line.on_packet = [this](PeerLine& l, const Pkt& p) {
            switch (p.type) {
            case 'S':
                l.send('Y', p.seq, init);
                l.chk = init[7] - '0';
                return;
            case 'D':
                if (p.seq == nak_once) {
                    nak_once = -1;
                    l.send('N', p.seq, "");
                    return;
                }
                data[p.seq] = p.data;
                if (!ack_data_packets) return;
                break;
            case 'Z': {
                eof_data.push_back(p.data);
                std::string f;
                for (auto& [s, d] : data) f += d;
                files.push_back(f);
                data.clear();
                break;
            }
            default: break;
            }
            l.send('Y', p.seq, ack_data ? ack_data(p) : "");
        };
    }
};


// The Send-Init field a scripted peer offers.
inline std::string init_field(char chkt, int capas, int window) {
    std::string f = "Z* @-#Y";
    f += chkt;
    f += '~';
    f += static_cast<char>(kermit::tochar(capas));
    f += static_cast<char>(kermit::tochar(window));
    return f;
}

// Encodes file data for a scripted sender's "D" packets (no prefixes
// besides the control prefix: repeat compression off).
inline std::vector<std::string> data_fields(const std::string& bytes, int limit) {
    kermit::KermitParams p;
    kermit::KermitSource s;
    s.use_text(bytes);
    std::vector<std::string> out;
    static uint8_t field[kermit::kMaxLongLen];
    for (int n; (n = kermit::kermit_get_data(p, s, limit, field)) > 0;)
        out.emplace_back(reinterpret_cast<char*>(field), static_cast<size_t>(n));
    return out;
}

inline std::string decode_field(const std::string& f, bool rpt) {
    kermit::KermitParams p;
    p.rpt_on = rpt;
    std::vector<uint8_t> out(std::max(kermit::kMaxDecoded, f.size() / 3 * 94 + 2));
    size_t n = kermit::kermit_decode(p, reinterpret_cast<const uint8_t*>(f.data()), static_cast<int>(f.size()),
                                     out.data(), out.size());
    return std::string(reinterpret_cast<char*>(out.data()), n);
}

}  // namespace ktest
