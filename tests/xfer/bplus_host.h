// A CompuServe B+ host for tests, written from the protocol description and
// sharing nothing with the engine. It runs as a coroutine on the far end of
// an in-memory line: every byte the engine sends is handed to it at once, and
// when the engine waits with nothing to read, time moves on to the earlier of
// the engine's and the host's deadlines (the scripted line's alarm).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "rig/script_line.h"

namespace bphost {

// ---- a small awaitable coroutine -------------------------------------------
// GCC 12 miscompiles some coroutine expressions, so the host keeps to plain
// forms: co_return of a named value or a constant, no braced lists or
// string literals as arguments of an awaited call, no co_await inside || or &&.

template <class T>
struct Co {
    struct promise_type {
        std::optional<T> value;
        std::coroutine_handle<> next;
        std::exception_ptr error;
        Co get_return_object() {
            return Co{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto n = h.promise().next;
                return n ? n : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        void unhandled_exception() { error = std::current_exception(); }
    };
    explicit Co(std::coroutine_handle<promise_type> h) : h_(h) {}
    Co(Co&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Co& operator=(Co&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Co() {
        if (h_) h_.destroy();
    }
    bool await_ready() { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) {
        h_.promise().next = caller;
        return h_;
    }
    T await_resume() {
        if (h_.promise().error) std::rethrow_exception(h_.promise().error);
        return std::move(*h_.promise().value);
    }
    bool done() const { return h_ && h_.done(); }
    void start() { h_.resume(); }
    const std::optional<T>& result() const { return h_.promise().value; }

  private:
    std::coroutine_handle<promise_type> h_;
};

// ---- the line --------------------------------------------------------------

constexpr uint8_t ETX = 3, ENQ = 5, DLE = 16, NAK = 21;
constexpr int TIMEOUT = -1;
// Outcomes of Host::download besides the PC's failure reason letter.
constexpr int kOk = 0, kDead = -1, kSentF = -2;

// The engine's side is the scripted line (rig/script_line.h); the host's
// side is what it gives the line: every byte the engine writes goes to the
// host at once, what the host sends arrives at once, and the host's
// time-out is the line's alarm.
class Wire : public rig::ScriptLine {
  public:
    Wire() {
        baud = 96;
        keep_sent = false;  // sent_by_pc counts them
        on_write = [this](const std::string& bytes) { from_pc(bytes); };
        on_alarm = [this] { resume_host(); };  // the host's time-out
    }

    // Faults: called for every byte with its running index in that
    // direction; return false to lose the byte, or change it.
    std::function<bool(uint64_t index, uint8_t& b)> fault_to_pc;
    std::function<bool(uint64_t index, uint8_t& b)> fault_to_host;

    // Host side.
    void host_send(uint8_t b) {
        ++sent_by_host;
        if (host_fd_ >= 0) {
            [[maybe_unused]] ssize_t n = ::write(host_fd_, &b, 1);
            return;
        }
        uint8_t v = b;
        if (fault_to_pc && !fault_to_pc(index_to_pc_++, v)) return;
        deliver(v);
    }
    void host_send(const std::string& s) {
        for (char c : s) host_send(static_cast<uint8_t>(c));
    }
    struct Recv {
        Wire& w;
        uint64_t timeout;
        bool await_ready() { return !w.inbox_.empty(); }
        void await_suspend(std::coroutine_handle<> h) {
            w.waiting_ = h;
            w.host_deadline_ = w.host_clock() + timeout;
            if (w.host_fd_ < 0) w.alarm_ms = w.host_deadline_;
        }
        int await_resume() {
            if (w.inbox_.empty()) return TIMEOUT;
            uint8_t b = w.inbox_.front();
            w.inbox_.pop_front();
            return b;
        }
    };
    Recv host_recv(uint64_t timeout_ms) { return Recv{*this, timeout_ms}; }
    void host_clear_inbox() { inbox_.clear(); }

    // Real-line mode: the host talks on fd (a tty of the line simulator) on
    // the real clock, and drive_over_fd runs it until its script is done.
    template <class Task>
    void drive_over_fd(int fd, Task& task, uint64_t limit_ms) {
        host_fd_ = fd;
        uint64_t end = host_clock() + limit_ms;
        task.start();
        uint8_t buf[4096];
        while (!task.done() && waiting_ && host_clock() < end) {
            uint64_t now = host_clock();
            int ms = host_deadline_ > now
                         ? static_cast<int>(std::min<uint64_t>(host_deadline_ - now, 1000))
                         : 0;
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, ms);
            if (r > 0) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i) inbox_.push_back(buf[i]);
                if (n > 0) resume_host();
            } else if (r == 0 && host_clock() >= host_deadline_) {
                resume_host();  // the host's time-out
            }
        }
    }

    uint64_t sent_by_pc = 0;
    uint64_t sent_by_host = 0;

  private:
    void from_pc(const std::string& bytes) {
        for (char c : bytes) {
            ++sent_by_pc;
            uint8_t v = static_cast<uint8_t>(c);
            if (fault_to_host && !fault_to_host(index_to_host_++, v)) continue;
            inbox_.push_back(v);
            if (waiting_) resume_host();
        }
    }
    uint64_t host_clock() {
        if (host_fd_ < 0) return platform::millis();  // the line's clock
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void resume_host() {
        if (host_fd_ < 0) alarm_ms = UINT64_MAX;
        auto h = std::exchange(waiting_, {});
        h.resume();
    }
    std::deque<uint8_t> inbox_;
    std::coroutine_handle<> waiting_;
    uint64_t host_deadline_ = 0;
    uint64_t index_to_pc_ = 0;
    uint64_t index_to_host_ = 0;
    int host_fd_ = -1;
};

// ---- the host --------------------------------------------------------------

inline uint8_t sum8(const std::vector<uint8_t>& v) {
    unsigned s = 0;
    for (uint8_t b : v) {
        s = ((s << 1) | (s >> 7)) & 0xFF;
        s += b;
        if (s & 0x100) s = (s & 0xFF) + 1;
    }
    return static_cast<uint8_t>(s & 0xFF);
}

inline uint16_t crc16(const std::vector<uint8_t>& v) {
    uint16_t c = 0xFFFF;
    for (uint8_t b : v) {
        for (int i = 7; i >= 0; --i) {
            bool top = (c >> 15) ^ ((b >> i) & 1);
            c = static_cast<uint16_t>(c << 1);
            if (top) c ^= 0x1021;
        }
    }
    return c;
}

struct Packet {
    int seq = -1;
    uint8_t type = 0;
    std::vector<uint8_t> data;  // after the type letter
};

struct HostOptions {
    // The host's "+" bytes (window, receive window, block size, check).
    std::vector<uint8_t> params = {1, 1, 4, 1};
    bool quote_all_controls = false;  // quote every byte below 32
    bool quote_high = false;          // 128..159 as DLE 96..127 (before "+" only)
    int ack_every = 1;                // acknowledge every n-th packet of an upload
    std::set<int> lose_acks;          // upload packet numbers (from 1) whose first ack is lost
    std::set<int> ignore_packets;     // download packet numbers whose PC ack the host never hears
    uint64_t timeout_ms = 10000;      // host's wait for an answer
    int fail_upload_after = 0;        // answer this upload packet with "F" "A"
};

class Host {
  public:
    Host(Wire& w, HostOptions o = {}) : w_(w), o_(std::move(o)) {}

    // What the host saw and decided, for the tests.
    std::vector<Packet> received;  // good packets from the PC, in order
    std::vector<std::string> log;  // "nak", "enq", "resend", "bad", ...
    bool crc = false;
    int seq = 0;  // last sequence number sent or accepted
    std::vector<uint8_t> pc_params;

    // Sends ENQ and expects DLE + + DLE 0; false after three tries.
    Co<bool> start(bool send_enq = true) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (send_enq || attempt > 0) w_.host_send(ENQ);
            std::vector<int> got;
            for (;;) {
                int c = co_await w_.host_recv(o_.timeout_ms);
                if (c == TIMEOUT) break;
                got.push_back(c);
                size_t n = got.size();
                if (n >= 5 && got[n - 5] == DLE && got[n - 4] == '+' && got[n - 3] == '+' &&
                    got[n - 2] == DLE && got[n - 1] == '0') {
                    seq = 0;
                    crc = false;
                    high_ok_ = true;
                    co_return true;
                }
            }
        }
        co_return false;
    }

    // ENQ and, when asked, the "+" exchange. (GCC 12 miscompiles co_await
    // inside || and &&, so scripts call this instead of chaining the two.)
    Co<bool> open(bool with_params = true) {
        bool ok = co_await start();
        if (!ok) co_return false;
        if (!with_params) co_return true;
        ok = co_await negotiate();
        co_return ok;
    }

    // Host "+", then the PC's "+" which it acknowledges.
    Co<bool> negotiate() {
        send_packet('+', o_.params);  // answered by the PC's own "+"
        auto p = co_await recv_packet();
        if (!p || p->type != '+') co_return false;
        pc_params = p->data;
        bool host_crc = o_.params.size() > 3 && o_.params[3] >= 1;
        bool pc_crc = pc_params.size() > 3 && pc_params[3] == 1;
        ack(p->seq);
        crc = host_crc && pc_crc;
        high_ok_ = false;
        co_return true;
    }

    // "?" query; true when the PC answers with a "?" packet holding 1.
    Co<bool> query() {
        send_packet('?', {});
        auto p = co_await recv_packet();
        if (!p) co_return false;
        ack(p->seq);
        {
            auto value = p->type == '?' && p->data.size() == 1 && p->data[0] == 1;
            co_return value;
        }
    }

    int block_size() const {
        int bs = o_.params.size() > 2 ? o_.params[2] : 4;
        if (bs == 0) bs = 4;
        if (bs > 8) bs = 8;
        return bs * 128;
    }

    // Download: T D, optional T I, the data in N packets, T C. Returns kOk,
    // kSentF, kDead, or the reason letter of the PC's "F" packet.
    Co<int> download(const char* name, const std::vector<uint8_t>& data, long info_size = -1,
                     std::optional<size_t> fail_after = std::nullopt, bool bogus_t = false) {
        std::vector<uint8_t> t = {'D', 'B'};
        for (const char* p = name; *p; ++p) t.push_back(static_cast<uint8_t>(*p));
        int r = co_await send_checked('T', t);
        if (r != kOk) co_return r;
        if (info_size >= 0) {
            std::vector<uint8_t> info = {'I', 'B', '0'};
            for (char c : std::to_string(info_size)) info.push_back(static_cast<uint8_t>(c));
            r = co_await send_checked('T', info);
            if (r != kOk) co_return r;
        }
        size_t step = static_cast<size_t>(block_size());
        for (size_t off = 0; off < data.size(); off += step) {
            if (fail_after && off >= *fail_after) {
                const std::vector<uint8_t> reason = {'A'};
                r = co_await send_checked('F', reason);
                {
                    auto value = r == kOk ? kSentF : r;
                    co_return value;
                }
            }
            if (bogus_t && off > 0) {
                const std::vector<uint8_t> bogus = {'X'};
                {
                    auto value = co_await send_checked('T', bogus);
                    co_return value;
                }
            }
            std::vector<uint8_t> part(
                data.begin() + static_cast<long>(off),
                data.begin() + static_cast<long>(std::min(data.size(), off + step)));
            r = co_await send_checked('N', part);
            if (r != kOk) co_return r;
        }
        const std::vector<uint8_t> complete = {'C'};
        {
            auto value = co_await send_checked('T', complete);
            co_return value;
        }
    }

    // Upload: T U, then the PC's packets until T C or F. The result is the
    // file's bytes, or nothing when the PC sent F (its reason in fail_reason).
    Co<std::optional<std::vector<uint8_t>>> upload(const char* name) {
        std::vector<uint8_t> t = {'U', 'B'};
        for (const char* p = name; *p; ++p) t.push_back(static_cast<uint8_t>(*p));
        send_packet('T', t);
        std::vector<uint8_t> file;
        int count = 0;
        int unacked = 0;
        for (;;) {
            auto p = co_await recv_packet();
            if (!p) co_return std::nullopt;
            ++count;
            if (p->type == 'F') {
                fail_reason = p->data.empty() ? 0 : p->data[0];
                ack(p->seq);
                co_return std::nullopt;
            }
            bool last = p->type == 'T' && !p->data.empty() && p->data[0] == 'C';
            if (p->type == 'N') {
                file.insert(file.end(), p->data.begin(), p->data.end());
                n_sizes.push_back(p->data.size());
            }
            if (count == o_.fail_upload_after) {
                const std::vector<uint8_t> reason = {'A'};
                send_packet('F', reason);
                // The PC may still be sending; its acknowledgement follows.
                int c = 0, prev = 0;
                while (c != TIMEOUT && !(prev == DLE && c == '0' + seq)) {
                    prev = c;
                    c = co_await w_.host_recv(o_.timeout_ms);
                }
                log.push_back(c == TIMEOUT ? "F not acked" : "F acked");
                co_return std::nullopt;
            }
            if (o_.lose_acks.count(count)) {
                log.push_back("lost ack");
            } else if (++unacked >= o_.ack_every || last) {
                ack(p->seq);
                unacked = 0;
            }
            if (last) co_return file;
        }
    }

    // The PC's next packet, acknowledged; its failure reason, 0 when it is
    // not an "F" packet or nothing came.
    Co<uint8_t> failure_reply() {
        auto p = co_await recv_packet();
        if (!p) co_return 0;
        ack(p->seq);
        {
            auto value = static_cast<uint8_t>(p->type == 'F' && !p->data.empty() ? p->data[0] : 0);
            co_return value;
        }
    }

    void send_text(const char* s) {
        for (; *s; ++s) w_.host_send(static_cast<uint8_t>(*s));
    }

    // Sends one packet and forgets it.
    void send_packet(uint8_t type, const std::vector<uint8_t>& data) {
        seq = (seq + 1) % 10;
        emit(seq, type, data);
    }

    uint8_t fail_reason = 0;
    std::vector<size_t> n_sizes;  // sizes of the upload's N packets

  private:
    bool quoted(uint8_t b) const {
        if (o_.quote_all_controls && b < 32) return true;
        return b == ETX || b == ENQ || b == DLE || b == 17 || b == 19 || b == NAK;
    }
    void put(uint8_t b) {
        if (o_.quote_high && high_ok_ && b >= 128 && b < 160) {
            w_.host_send(DLE);
            w_.host_send(static_cast<uint8_t>((b & 31) + 96));
        } else if (quoted(b)) {
            w_.host_send(DLE);
            w_.host_send(static_cast<uint8_t>(b + 64));
        } else {
            w_.host_send(b);
        }
    }
    void emit(int s, uint8_t type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> covered = {static_cast<uint8_t>('0' + s), type};
        covered.insert(covered.end(), data.begin(), data.end());
        covered.push_back(ETX);
        w_.host_send(DLE);
        w_.host_send('B');
        w_.host_send(covered[0]);
        for (size_t i = 1; i + 1 < covered.size(); ++i) put(covered[i]);
        w_.host_send(ETX);
        if (crc) {
            uint16_t c = crc16(covered);
            put(static_cast<uint8_t>(c >> 8));
            put(static_cast<uint8_t>(c & 0xFF));
        } else {
            put(sum8(covered));
        }
        last_sent_ = {s, type, data};
    }
    void ack(int s) {
        w_.host_send(DLE);
        w_.host_send(static_cast<uint8_t>('0' + s));
    }

    // Sends a packet and waits for its acknowledgement: NAK resends, a
    // silent line asks with ENQ, a PC "F" packet is acknowledged and ends it.
    Co<int> send_checked(uint8_t type, const std::vector<uint8_t>& data_in) {
        const std::vector<uint8_t> data = data_in;
        send_packet(type, data);
        int mine = seq;
        ++sent_count_;
        bool deaf = o_.ignore_packets.count(sent_count_) > 0;
        for (int tries = 0; tries < 12;) {
            int c = co_await w_.host_recv(o_.timeout_ms);
            if (c == TIMEOUT) {
                log.push_back("enq");
                ++tries;
                w_.host_send(ENQ);
                continue;
            }
            if (c == NAK) {
                log.push_back("nak");
                ++tries;
                emit(mine, type, data);
                continue;
            }
            if (c != DLE) continue;
            c = co_await w_.host_recv(o_.timeout_ms);
            if (c == 'B') {
                auto p = co_await read_body();
                if (p && p->type == 'F') {
                    fail_reason = p->data.empty() ? 0 : p->data[0];
                    ack(p->seq);
                    {
                        auto value = static_cast<int>(fail_reason);
                        co_return value;
                    }
                }
                continue;
            }
            if (c < '0' || c > '9') continue;
            int d = c - '0';
            if (d == mine) {
                if (deaf) {
                    deaf = false;
                    log.push_back("deaf");
                    continue;
                }
                co_return kOk;
            }
            if (d == (mine + 9) % 10) {
                log.push_back("resend");
                ++tries;
                emit(mine, type, data);
            }
        }
        co_return kDead;
    }

    int unq(int c) const { return c & 31; }

    // From the sequence digit on; nothing when the check fails.
    Co<std::optional<Packet>> read_body() {
        int c = co_await w_.host_recv(o_.timeout_ms);
        if (c < '0' || c > '9') co_return std::nullopt;
        std::vector<uint8_t> covered = {static_cast<uint8_t>(c)};
        for (;;) {
            c = co_await w_.host_recv(o_.timeout_ms);
            if (c == TIMEOUT) co_return std::nullopt;
            if (c == ETX) break;
            if (c == DLE) {
                c = co_await w_.host_recv(o_.timeout_ms);
                if (c == TIMEOUT) co_return std::nullopt;
                c = unq(c);
            }
            covered.push_back(static_cast<uint8_t>(c));
            if (covered.size() > 2000) co_return std::nullopt;
        }
        covered.push_back(ETX);
        auto next = [&]() -> Co<int> {
            int b = co_await w_.host_recv(o_.timeout_ms);
            if (b == DLE) {
                b = co_await w_.host_recv(o_.timeout_ms);
                if (b != TIMEOUT) b = unq(b);
            }
            co_return b;
        };
        bool good;
        if (crc) {
            int hi = co_await next();
            int lo = co_await next();
            good = hi >= 0 && lo >= 0 && crc16(covered) == ((hi << 8) | lo);
        } else {
            int s = co_await next();
            good = s >= 0 && s == sum8(covered);
        }
        if (!good || covered.size() < 3) co_return std::nullopt;
        Packet p;
        p.seq = covered[0] - '0';
        p.type = covered[1];
        p.data.assign(covered.begin() + 2, covered.end() - 1);
        co_return p;
    }

    // The PC's next packet: bad ones get NAK, repeats their ack again, ENQ
    // the last acknowledgement.
    Co<std::optional<Packet>> recv_packet() {
        for (int errors = 0; errors < 12;) {
            int c = co_await w_.host_recv(o_.timeout_ms);
            if (c == TIMEOUT) {
                ++errors;
                log.push_back("timeout");
                continue;
            }
            if (c == ENQ) {
                log.push_back("enq from pc");
                ack(seq);
                continue;
            }
            if (c != DLE) continue;
            c = co_await w_.host_recv(o_.timeout_ms);
            if (c != 'B') continue;
            auto p = co_await read_body();
            if (!p) {
                ++errors;
                log.push_back("bad");
                w_.host_send(NAK);
                continue;
            }
            if (p->seq == seq) {
                log.push_back("repeat");
                ack(seq);
                continue;
            }
            if (p->type != 'F' && p->seq != (seq + 1) % 10) {
                ++errors;
                log.push_back("out of order");
                w_.host_send(NAK);
                continue;
            }
            seq = p->seq;
            received.push_back(*p);
            co_return p;
        }
        co_return std::nullopt;
    }

    Wire& w_;
    HostOptions o_;
    bool high_ok_ = true;
    int sent_count_ = 0;
    Packet last_sent_;
};

}  // namespace bphost
