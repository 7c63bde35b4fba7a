// Shared pieces of the B+ engine tests: a recording status window, a
// transfer directory in the in-memory file store, a file store that fails on
// demand, and a runner that plays a host script against the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "rig/pattern.h"
#include "mem_files.h"
#include "xfer/bplus.h"
#include "xfer/bplus_dir_files.h"
#include "xfer/bplus_host.h"

namespace bptest {

struct Status : RecordsEnd<XferStatus> {
    explicit Status(bphost::Wire& w) : wire(w) {}
    bphost::Wire& wire;
    std::vector<std::string> texts;
    std::string protocol, file_name;
    long file_size = -1, bytes = -1;
    std::function<bool()> cancel_when;
    void show_protocol(const char* t) override { protocol = t; }
    void show_file_name(const char* t) override { file_name = t; }
    void show_file_size(long n) override { file_size = n; }
    void show_bytes(long n) override { bytes = n; }
    void show_status(const char* t) override {
        if (texts.empty() || texts.back() != t) texts.emplace_back(t);
    }
    int cancel_requested() override {
        if (wire.stalled) return 1;  // a host that went quiet for ever
        return cancel_when && cancel_when() ? 1 : 0;
    }
    bool saw(const std::string& t) const {
        for (auto& x : texts)
            if (x == t) return true;
        return false;
    }
    std::string last() const { return texts.empty() ? "" : texts.back(); }
};

// A transfer directory in the in-memory store.
struct MemDir {
    xt::MemFiles mem;
    std::string path_ = "/xfer";
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) { mem.files[file(name)] = bytes; }
    std::string read(const std::string& name) const {
        auto it = mem.files.find(file(name));
        return it == mem.files.end() ? "" : it->second;
    }
};

// A directory store whose reads or writes fail after some bytes.
struct FailingFiles : BplusDirFiles {
    using BplusDirFiles::BplusDirFiles;
    long read_fail_at = -1, write_fail_at = -1;
    long done = 0;
    int read(uint8_t* buf, int max) override {
        if (read_fail_at >= 0 && done >= read_fail_at) return -1;
        int n = BplusDirFiles::read(buf, max);
        if (n > 0) done += n;
        return n;
    }
    int write(const uint8_t* buf, int len) override {
        if (write_fail_at >= 0 && done + len > write_fail_at) return len / 2;
        done += len;
        return BplusDirFiles::write(buf, len);
    }
};

inline std::vector<uint8_t> pattern(size_t n, unsigned seed = 7) {
    const std::string s = rig::pattern(n, seed);
    return {s.begin(), s.end()};
}

inline std::vector<uint8_t> all_bytes(int repeat = 1) {
    std::vector<uint8_t> v;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

inline std::vector<uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

inline std::string as_string(const std::vector<uint8_t>& v) {
    return {v.begin(), v.end()};
}

// One session: the engine against a host script (a coroutine over the Host).
struct Session {
    explicit Session(bphost::HostOptions o = {}) : host(wire, std::move(o)) {}
    bphost::Wire wire;
    Status status{wire};
    bphost::Host host;
    BplusEnd end = kBpEndText;
    bool script_ok = false;
    int char_timeout_ms = 15000;

    BplusEnd run(BplusFiles& files, const std::function<bphost::Co<bool>(bphost::Host&)>& script,
                 bool enq_pending = false) {
        auto task = script(host);
        task.start();
        Bplus s(wire, status, files);
        s.char_timeout_ms = char_timeout_ms;
        end = bplus_run(s, enq_pending);
        script_ok = task.done() && task.result() && *task.result();
        return end;
    }
};

}  // namespace bptest
