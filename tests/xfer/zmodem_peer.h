// Scripted Zmodem peers for the engine tests, on the virtual clock: a
// sender that offers files and streams them from whatever ZRPOS asks, and a
// receiver that takes them, each with faults on demand. They read what the
// engine writes (ScriptLine::on_write) and answer on the line.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "mem_files.h"
#include "rig/script_line.h"
#include "xfer/zmodem.h"
#include "xfer/zmodem_frame.h"

namespace zt {

using namespace zm;

struct Status : RecordsEnd<XferStatus> {
    std::vector<std::string> texts;
    std::string protocol, file_name;
    long bytes = 0;
    std::function<bool()> cancel_when;
    void show_protocol(const char* t) override { protocol = t; }
    void show_file_name(const char* t) override { file_name = t; }
    void show_bytes(long n) override { bytes = n; }
    void show_status(const char* t) override {
        if (texts.empty() || texts.back() != t) texts.emplace_back(t);
    }
    int cancel_requested() override { return cancel_when && cancel_when() ? 1 : 0; }
};

// What a peer decoded of the engine's bytes: each header, and each
// subpacket with its end.
struct Heard {
    Header header;
    std::vector<std::pair<std::string, End>> subpackets;
};

class PeerBase {
public:
    explicit PeerBase(rig::ScriptLine& line) : line_(line) {
        line_.on_write = [this](const std::string& bytes) {
            for (char ch : bytes) hear(static_cast<uint8_t>(ch));
        };
    }
    virtual ~PeerBase() { line_.on_write = nullptr; }
    std::vector<Heard> heard;
    int bad = 0;             // damaged frames decoded from the engine
    bool cancelled = false;  // the engine sent five CANs
    bool crc32 = true;
    uint64_t delay_ms = 5;   // the peer's answer time

    int count(uint8_t type) const {
        int n = 0;
        for (const Heard& h : heard) n += h.header.type == type;
        return n;
    }

protected:
    virtual void on_header(const Header& h) = 0;
    virtual void on_subpacket(const std::string&, End) {}
    // Headers that carry subpackets from the engine.
    bool carries_data(uint8_t type) const { return type == ZFILE || type == ZDATA || type == ZSINIT; }

    void say(const std::string& bytes) { line_.deliver(bytes, delay_ms); }
    void say_hex(const Header& h) {
        std::string out;
        put_hex_header(out, h);
        say(out);
    }
    void say_bin(const Header& h) {
        std::string out;
        put_bin_header(out, h, crc32, esc_);
        say(out);
    }
    void say_sub(const std::string& data, End end, std::string* out) {
        put_subpacket(*out, reinterpret_cast<const uint8_t*>(data.data()), data.size(), end, crc32, esc_);
    }
    rig::ScriptLine& line_;
    Escaper esc_;
    Decoder dec_;

private:
    void hear(uint8_t c) {
        using E = Decoder::Event;
        switch (dec_.feed(c)) {
        case E::Header:
            heard.push_back({dec_.header(), {}});
            if (carries_data(dec_.header().type)) dec_.expect_data();
            on_header(dec_.header());
            break;
        case E::Data: {
            std::string d(reinterpret_cast<const char*>(dec_.data()), static_cast<size_t>(dec_.size()));
            if (!heard.empty()) heard.back().subpackets.push_back({d, dec_.end()});
            on_subpacket(d, dec_.end());
            break;
        }
        case E::BadHeader:
        case E::BadData: ++bad; break;
        case E::Cancel: cancelled = true; break;
        case E::None: break;
        }
    }
};

// A sender: "rz", ZRQINIT, then each file offered with ZFILE and streamed
// in subpackets of `len` from whatever position ZRPOS asks for.
class FakeSender : public PeerBase {
public:
    struct File {
        std::string name_field;  // what ZFILE's subpacket holds, name NUL info
        std::string data;
    };
    std::vector<File> files;
    int len = 1024;
    uint8_t zfile_f0 = ZCBIN;
    // Damage: the subpacket numbered damage_at (counting from 0 over the
    // whole transfer) goes out with a wrong CRC, once; a ZDATA header
    // likewise when damage_header.
    int damage_at = -1;
    bool damage_header = false;
    // Stop after this many data bytes of a file, then send five CANs.
    long cancel_after = -1;
    std::string after_oo;  // what the host prints after "OO"
    std::vector<uint32_t> rpos;  // every ZRPOS asked for

    explicit FakeSender(rig::ScriptLine& line) : PeerBase(line) {}
    void start() { say("rz\r**\x18" "B00000000000000\r\x8a\x11"); }

    static File file(const std::string& name, const std::string& data, const std::string& info = "") {
        return {name + std::string(1, '\0') + (info.empty() ? std::to_string(data.size()) : info) +
                    std::string(1, '\0'),
                data};
    }

protected:
    void on_header(const Header& h) override {
        switch (h.type) {
        case ZRINIT:
            crc32 = (h.f0() & CANFC32) != 0;
            if (done_current_) next_file();  // else a repeat while the file goes
            break;
        case ZRPOS:
            rpos.push_back(h.pos());
            stream(h.pos());
            break;
        case ZSKIP: next_file(); break;
        case ZFIN: say("OO" + after_oo); break;
        default: break;
        }
    }

private:
    void next_file() {
        if (current_ + 1 < static_cast<int>(files.size())) {
            ++current_;
            done_current_ = false;
            offer();
        } else if (!finished_) {
            finished_ = true;
            say_hex(Header::at(ZFIN, 0));
        }
    }
    void offer() {
        std::string out;
        put_bin_header(out, Header::flags(ZFILE, zfile_f0), crc32, esc_);
        say_sub(files[static_cast<size_t>(current_)].name_field, ZCRCW, &out);
        say(out);
    }
    void stream(uint32_t pos) {
        const std::string& data = files[static_cast<size_t>(current_)].data;
        std::string out;
        put_bin_header(out, Header::at(ZDATA, pos), crc32, esc_);
        if (damage_header) {
            damage_header = false;
            out[4] = static_cast<char>(out[4] ^ 1);
        }
        size_t p = pos;
        do {
            if (cancel_after >= 0 && p >= static_cast<size_t>(cancel_after)) {
                say(out + std::string(5, '\x18'));
                return;
            }
            const size_t n = std::min(static_cast<size_t>(len), data.size() - p);
            const bool last = p + n >= data.size();
            std::string sub;
            say_sub(data.substr(p, n), last ? ZCRCE : ZCRCG, &sub);
            if (sent_++ == damage_at) sub[sub.size() - 1] = static_cast<char>(sub.back() ^ 0x20);
            out += sub;
            p += n;
        } while (p < data.size());
        put_bin_header(out, Header::at(ZEOF, static_cast<uint32_t>(data.size())), crc32, esc_);
        done_current_ = true;
        say(out);
    }
    int current_ = -1;
    bool done_current_ = true, finished_ = false;
    int sent_ = 0;
};

// A receiver: ZRINIT with the given capabilities and buffer, ZRPOS for each
// file (or ZSKIP, or a position of its own), ZACK for ZCRCQ and ZCRCW, and
// a ZRPOS after the subpacket it is told to take for damaged.
class FakeReceiver : public PeerBase {
public:
    uint8_t caps = CANFDX | CANOVIO | CANFC32;
    uint16_t buffer = 0;
    std::map<std::string, std::string> got;  // by name as offered
    std::vector<std::string> offers;         // every ZFILE subpacket
    // The first ZRPOS for a file: its position (else 0), and once at most
    // the position past the end to try the sender with.
    std::function<long(const std::string& name)> start_at;
    long bad_first_rpos = -1;
    std::vector<std::string> skip;  // names answered with ZSKIP
    // Subpackets (counted over the transfer) taken for damaged: ZRPOS.
    std::vector<int> damaged;
    std::vector<uint32_t> zdata_at;  // the position of every ZDATA

    explicit FakeReceiver(rig::ScriptLine& line) : PeerBase(line) {}

protected:
    void on_header(const Header& h) override {
        switch (h.type) {
        case ZRQINIT: say_hex(Header{ZRINIT, {static_cast<uint8_t>(buffer), static_cast<uint8_t>(buffer >> 8), 0, caps}}); break;
        case ZDATA:
            zdata_at.push_back(h.pos());
            taking_ = h.pos() == offset();
            break;
        case ZEOF:
            if (h.pos() == offset()) say_hex(Header::flags(ZRINIT, caps));
            break;
        case ZFIN: say_hex(Header::at(ZFIN, 0)); break;
        default: break;
        }
    }
    void on_subpacket(const std::string& d, End e) override {
        const uint8_t type = heard.back().header.type;
        if (type == ZFILE) {
            offers.push_back(d);
            name_ = d.substr(0, d.find('\0'));
            for (const std::string& s : skip)
                if (s == name_) {
                    say_hex(Header::at(ZSKIP, 0));
                    return;
                }
            got[name_];
            if (bad_first_rpos >= 0) {
                say_hex(Header::at(ZRPOS, static_cast<uint32_t>(bad_first_rpos)));
                bad_first_rpos = -1;
                return;
            }
            const long at = start_at ? start_at(name_) : 0;
            got[name_] = std::string(static_cast<size_t>(at), '?');
            say_hex(Header::at(ZRPOS, static_cast<uint32_t>(at)));
            return;
        }
        if (type != ZDATA || !taking_) return;
        const int k = count_++;
        for (int dmg : damaged)
            if (dmg == k) {
                taking_ = false;
                dec_.hunt();
                say_hex(Header::at(ZRPOS, offset()));
                return;
            }
        got[name_] += d;
        if (e == ZCRCQ || e == ZCRCW) say_hex(Header::at(ZACK, offset()));
    }

private:
    uint32_t offset() { return static_cast<uint32_t>(got[name_].size()); }
    std::string name_;
    bool taking_ = false;
    int count_ = 0;
};

}  // namespace zt
