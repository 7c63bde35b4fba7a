// A scripted world for the interpreter: a host that answers what the
// script sends (after a virtual delay) or sends by itself at given times,
// or floods; keys at given times; files by name; its own virtual clock.
// Everything the script did is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "script/script_env.h"

namespace scripttest {

// Once the script has sent `after` (since the last reply), the host sends
// `bytes` `delay_ms` later. An empty `after` fires at the start.
struct Reply {
    // Searched for anywhere in what was sent, so text in front of it does no harm.
    std::string after;
    std::string bytes;
    // Counted from the moment the text was complete, or from start() for the opening replies.
    uint64_t delay_ms = 10;
};

struct Transfer {
    ScriptXfer direction;
    XferProtocolId protocol;
    std::string file;
    // Lets the tests compare whole vectors of transfers with EXPECT_EQ.
    bool operator==(const Transfer&) const = default;
};

class FakeEnv : public ScriptEnv {
public:
    static constexpr uint64_t kNoon = 12 * 3600 * 1000ULL;
    static constexpr uint64_t kDay = 24 * 3600 * 1000ULL;

    std::map<std::string, std::string> files;
    std::vector<Reply> host;
    // Several entries may share a time; a multimap keeps them in the order they were added, so
    // bytes are not swapped.
    std::multimap<uint64_t, std::string> arrivals;  // bytes by time
    std::multimap<uint64_t, ScriptKey> keys_at;     // keys by time
    // Compared with the number of between_lines() calls; -1 is never reached, so no such Esc
    // comes.
    int esc_at_line = -1;  // Esc seen between lines after that many lines
    bool flood = false;    // the host never stops sending "z" (10 a ms)
    uint64_t clock = 0;
    uint64_t day_start = kNoon;  // the time of day at clock 0
    bool echo = false;
    ScriptLineFormat format;
    int reopen_result = 0;
    int dial_result = 1;
    int transfer_result = 1;
    std::map<AccountItem, std::string> accounts;

    std::string sent, shown, linebuf, received;
    std::vector<std::string> errors, statuses, dialed;
    std::vector<Transfer> transfers;
    int reopens = 0, clears = 0, lines = 0;
    uint64_t waits = 0;
    bool waited_forever = false;

    // Queues the replies at the front of the list that wait for nothing and stops at the first
    // that does. Call it once host is filled; next_ is left at the reply that send() looks for.
    void start() {
        for (; next_ < host.size() && host[next_].after.empty(); ++next_)
            arrivals.emplace(clock + host[next_].delay_ms, host[next_].bytes);
    }

    bool read_file(const std::string& name, std::string* bytes, size_t max) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        *bytes = it->second.substr(0, max);
        return true;
    }
    // There is one further place to look, number 0; for others the empty string says there is
    // none.
    std::string fallback_file(const std::string& name, int place) override {
        return place == 0 ? "/home/" + name : "";
    }
    bool file_exists(const std::string& name) override { return files.count(name) > 0; }

    int rx_getc() override {
        if (flood) {
            // Reading itself has to move the clock here: the engine always gets a byte, so it
            // might never call wait(), and its timeouts would not come.
            if (++flooded_ % 10 == 0) ++clock;
            // Brings in the keys that have become due, as the clock has just moved.
            deliver();
            return 'z';
        }
        deliver();
        if (rx_.empty()) return -1;
        const uint8_t b = rx_.front();
        rx_.pop_front();
        return b;
    }
    // Replies are used strictly in order. The loop lets one long send set off several of them, and
    // each takes away the sent text up to the end of its match, so the same bytes cannot answer
    // twice.
    void send(std::string_view bytes) override {
        sent += bytes;
        unmatched_ += bytes;
        while (next_ < host.size()) {
            const size_t at = unmatched_.find(host[next_].after);
            if (at == std::string::npos) break;
            unmatched_.erase(0, at + host[next_].after.size());
            arrivals.emplace(clock + host[next_].delay_ms, host[next_].bytes);
            ++next_;
        }
    }
    void show_received(uint8_t b) override { received.push_back(static_cast<char>(b)); }

    uint64_t now_ms() override { return clock; }
    // Wraps at midnight: from 23:59:30, which is 86370000 ms, a clock of 90000 gives 86460000 %
    // 86400000 = 60000, or 00:01.
    uint64_t ms_of_day() override { return (day_start + clock) % kDay; }
    // Jumps to the deadline, the next arrival or the next key, whichever is first, and may so
    // return before the deadline. With a deadline of 5000 and a byte due at 1000 it returns at
    // 1000, and the caller has to wait again.
    void wait(uint64_t deadline) override {
        // An engine that waits without getting anywhere would hang the test; after a million waits
        // it fails and gets an Esc.
        if (++waits > 1000000) {
            ADD_FAILURE() << "the script spins in its waits";
            keys_.push_back(ScriptKey::Esc);
            return;
        }
        uint64_t until = deadline;
        if (!arrivals.empty()) until = std::min(until, arrivals.begin()->first);
        if (!keys_at.empty()) until = std::min(until, keys_at.begin()->first);
        if (until == UINT64_MAX) {
            // Nothing will ever happen: Esc, so that the test ends.
            waited_forever = true;
            keys_.push_back(ScriptKey::Esc);
            return;
        }
        // A time already past must not turn the clock back.
        if (until > clock) clock = until;
        deliver();
    }

    ScriptKey poll_key() override {
        deliver();
        if (keys_.empty()) return ScriptKey::None;
        const ScriptKey k = keys_.front();
        keys_.pop_front();
        return k;
    }
    void wait_key() override {
        while (poll_key() == ScriptKey::None) wait(UINT64_MAX);
    }
    // A chosen line count wins over the key queue, so a test can stop a loop in which the clock
    // never moves.
    ScriptKey between_lines() override {
        if (++lines == esc_at_line) return ScriptKey::Esc;
        return poll_key();
    }

    void show(std::string_view text) override { shown += text; }
    void linebuf_add(std::string_view text) override { linebuf += text; }
    void clear_screen() override { ++clears; }
    void status(const char* text) override { statuses.emplace_back(text); }
    void error(const std::string& text) override { errors.push_back(text); }

    bool local_echo() override { return echo; }
    void set_local_echo(bool on) override { echo = on; }
    ScriptLineFormat line_format() override { return format; }
    int set_line_format(const ScriptLineFormat& f) override {
        // The format is stored even when reopen_result reports a failure.
        format = f;
        ++reopens;
        return reopen_result;
    }
    int set_flow(ScriptFlow which, bool on) override {
        (which == ScriptFlow::XonXoff ? xon_xoff : rts_cts) = on;
        ++reopens;
        return reopen_result;
    }
    bool xon_xoff = false, rts_cts = false;
    std::string account(AccountItem item) override {
        auto it = accounts.find(item);
        return it == accounts.end() ? "" : it->second;
    }
    int dial(const std::string& number) override {
        dialed.push_back(number);
        return dial_result;
    }
    int transfer(ScriptXfer direction, XferProtocolId protocol, const std::string& file) override {
        transfers.push_back({direction, protocol, file});
        return transfer_result;
    }

private:
    // Moves what is due by now into the queues. Arrivals become single bytes, and each entry is
    // erased so that it comes only once.
    void deliver() {
        while (!arrivals.empty() && arrivals.begin()->first <= clock) {
            for (char c : arrivals.begin()->second) rx_.push_back(static_cast<uint8_t>(c));
            arrivals.erase(arrivals.begin());
        }
        while (!keys_at.empty() && keys_at.begin()->first <= clock) {
            keys_.push_back(keys_at.begin()->second);
            keys_at.erase(keys_at.begin());
        }
    }
    std::deque<uint8_t> rx_;
    std::deque<ScriptKey> keys_;
    std::string unmatched_;
    size_t next_ = 0;
    uint64_t flooded_ = 0;
};

}  // namespace scripttest
