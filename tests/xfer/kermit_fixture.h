// A scripted Kermit peer on the virtual clock: the engine's packets are
// parsed and handed to a script, whose answers arrive after a short delay.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "platform/clock.h"
#include "xfer/kermit.h"

namespace ktest {

struct Pkt {
    char type;
    int seq;
    std::string data;
};

class PeerLine : public XferLine {
public:
    std::function<void(PeerLine&, const Pkt&)> on_packet;
    std::vector<Pkt> sent;          // every packet the engine sent, parsed
    size_t raw_bytes = 0;
    int chk = 1;                    // block check of what the peer sends
    uint64_t delay_ms = 5;
    bool parity = false;            // the engine's characters carry parity
    bool paced = false;             // what the engine writes takes its time on the line (9600 baud)
    // With paced: what is written waits in a buffer the line cannot count
    // (a pty, a socket, a USB adapter): tx_pending() says 0, and the peer
    // sees a packet, and answers it, only once it has left the line.
    bool hidden_queue = false;

    // Queues bytes (or a packet) to arrive after the delay.
    void deliver(const std::string& bytes, uint64_t extra_ms = 0) {
        pending.push_back({platform::millis() + delay_ms + extra_ms + queued_ms, bytes});
    }
    void send(char type, int seq, const std::string& data, uint64_t extra_ms = 0) {
        kermit::KermitParams p;
        uint8_t out[kermit::kMaxWire];
        int n = kermit::kermit_frame(p, 'N', type == 'S' ? 1 : chk, type, seq,
                                     reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), out);
        deliver(std::string(reinterpret_cast<char*>(out), n), extra_ms);
    }
    int count(char type) const {
        int n = 0;
        for (auto& p : sent) n += p.type == type;
        return n;
    }

    int rx_count() override {
        arrive();
        return static_cast<int>(rx.size());
    }
    int getc() override {
        uint8_t b = 0;
        return read(&b, 1) == 1 ? b : 0;
    }
    int read(uint8_t* buf, int max) override {
        arrive();
        int n = 0;
        while (n < max && !rx.empty()) {
            buf[n++] = rx.front();
            rx.pop_front();
        }
        return n;
    }
    int putc(uint8_t b) override { return write(&b, 1) == 1 ? 0 : -2; }
    int tx_pending() override {
        uint64_t now = platform::millis();
        if (hidden_queue) return 0;
        return paced && busy_until > now ? static_cast<int>((busy_until - now) * 960 / 1000) : 0;
    }
    int write(const uint8_t* buf, int len) override {
        raw_bytes += static_cast<size_t>(len);
        if (paced) busy_until = std::max(busy_until, platform::millis()) + static_cast<uint64_t>(len) * 1000 / 960;
        std::string line(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
        if (parity)
            for (auto& c : line) c = static_cast<char>(c & 0x7f);
        if (!line.empty()) line.pop_back();  // EOL
        for (int c : {3, 2, 1}) {
            kermit::KermitPacket pk;
            char t = kermit::kermit_parse(reinterpret_cast<const uint8_t*>(line.data()),
                                          static_cast<int>(line.size()), c, pk);
            if (t == 'Q') continue;
            Pkt p{t, pk.seq, std::string(reinterpret_cast<char*>(pk.data), static_cast<size_t>(pk.len))};
            sent.push_back(p);
            // Answers leave once the packet has arrived.
            queued_ms = hidden_queue && paced ? busy_until - platform::millis() : 0;
            if (on_packet) on_packet(*this, p);
            queued_ms = 0;
            break;
        }
        return len;
    }
    void flush_rx() override {
        arrive();
        rx.clear();
    }
    int carrier() override { return 1; }
    void rts_off() override {}
    void rts_on() override {}
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud = 96;                  // the live speed the engine is told, in hundreds
    int baud_code() override { return baud; }
    uint64_t slack = 0;             // how long the line may hold bytes back (a connection)
    uint64_t slack_ms() override { return slack; }
    void wait(uint64_t deadline_ms) override {
        arrive();
        if (!rx.empty()) return;
        uint64_t now = platform::millis();
        uint64_t target = deadline_ms;
        for (auto& p : pending) target = std::min(target, p.at);
        if (target > now) platform::clock_advance(target - now);
        else platform::clock_advance(1);
        arrive();
    }
    uint64_t now_ms() override { return platform::millis(); }
    uint32_t ticks() override { return platform::bios_ticks(); }
    std::string handed_back;  // what the engine gave back to the terminal
    void hand_back(const uint8_t* bytes, int n) override {
        handed_back.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    // Whether anything is still on the way or waiting to be read.
    bool drained() {
        arrive();
        return rx.empty() && pending.empty();
    }

private:
    struct Pending {
        uint64_t at;
        std::string bytes;
    };
    void arrive() {
        uint64_t now = platform::millis();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->at <= now) {
                rx.insert(rx.end(), it->bytes.begin(), it->bytes.end());
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<Pending> pending;
    std::deque<uint8_t> rx;
    uint64_t busy_until = 0;  // when what was written has left the line
    uint64_t queued_ms = 0;   // hidden_queue: how long the packet being answered still waits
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
    uint8_t field[200];
    for (int n; (n = kermit::kermit_get_data(p, s, limit, field)) > 0;)
        out.emplace_back(reinterpret_cast<char*>(field), static_cast<size_t>(n));
    return out;
}

inline std::string decode_field(const std::string& f, bool rpt) {
    kermit::KermitParams p;
    p.rpt_on = rpt;
    uint8_t out[kermit::kMaxDecoded];
    size_t n = kermit::kermit_decode(p, reinterpret_cast<const uint8_t*>(f.data()), static_cast<int>(f.size()), out,
                                     sizeof out);
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace ktest
