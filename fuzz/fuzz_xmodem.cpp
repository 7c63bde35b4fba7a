// The Xmodem/Ymodem receiver (and, with the mode byte's top bit, the sender)
// against arbitrary peer bytes. Checks: every file lands directly in the
// receive directory, no file gets more bytes than arrived, no failed
// Xmodem file is left behind, nothing hangs or overruns.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/context.h"
#include "received_names.h"
#include "xfer/xmodem.h"

namespace {

// The peer's bytes come in chunks separated by 0xA5 0x5A; each chunk arrives
// after the engine's next write, a little later in virtual time.
class FuzzLine : public XferLine {
public:
    FuzzLine(const uint8_t* d, size_t n) {
        std::string cur;
        for (size_t i = 0; i < n; ++i) {
            if (i + 1 < n && d[i] == 0xA5 && d[i + 1] == 0x5A) {
                chunks_.push_back(cur);
                cur.clear();
                ++i;
            } else {
                cur.push_back(static_cast<char>(d[i]));
            }
        }
        chunks_.push_back(cur);
    }
    int rx_count() override { return static_cast<int>(rx_.size() - pos_); }
    int getc() override { return pos_ < rx_.size() ? static_cast<uint8_t>(rx_[pos_++]) : 0; }
    int read(uint8_t* buf, int max) override {
        int n = 0;
        while (n < max && pos_ < rx_.size()) buf[n++] = static_cast<uint8_t>(rx_[pos_++]);
        return n;
    }
    int putc(uint8_t) override {
        sent();
        return 0;
    }
    int write(const uint8_t*, int len) override {
        sent();
        return len;
    }
    void flush_rx() override { pos_ = rx_.size(); }
    int carrier() override { return 1; }
    void rts_off() override {}
    void rts_on() override {}
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return 96; }
    void wait(uint64_t deadline) override {
        if (++waits_ > 200000) std::abort();  // a loop that never ends
        if (due_ && *due_ <= deadline) {
            clock_ = std::max(clock_, *due_);
            arrive();
        } else if (deadline > clock_) {
            clock_ = deadline;
        }
    }
    uint64_t now_ms() override { return clock_; }
    uint32_t ticks() override { return static_cast<uint32_t>(clock_ / 55); }

private:
    void sent() {
        if (next_ < chunks_.size() && !due_) due_ = std::make_unique<uint64_t>(clock_ + 3);
    }
    void arrive() {
        rx_.erase(0, pos_);
        pos_ = 0;
        rx_ += chunks_[next_++];
        due_.reset();
    }
    std::vector<std::string> chunks_;
    size_t next_ = 0;
    std::unique_ptr<uint64_t> due_;
    std::string rx_;
    size_t pos_ = 0;
    uint64_t clock_ = 0;
    uint64_t waits_ = 0;
};

class CheckFiles : public XferFiles {
public:
    std::map<std::string, long> sizes;
    class F : public XferFile {
    public:
        F(CheckFiles& fs, std::string p) : fs_(fs), p_(std::move(p)) {}
        long read(uint8_t*, long) override { return -1; }
        long write(const uint8_t*, long len) override {
            if (len < 0 || len > 1024) std::abort();
            fs_.sizes[p_] += len;
            return len;
        }
        int close() override { return 0; }

    private:
        CheckFiles& fs_;
        std::string p_;
    };
    // A 3000-byte file to send.
    class R : public XferFile {
    public:
        long read(uint8_t* buf, long max) override {
            long n = std::min<long>(max, 3000 - pos_);
            if (n < 0 || max > 1024) std::abort();
            std::memset(buf, 'x', static_cast<size_t>(n));
            pos_ += n;
            return n;
        }
        long write(const uint8_t*, long) override { return -1; }
        int close() override { return 0; }

    private:
        long pos_ = 0;
    };
    std::unique_ptr<XferFile> open_read(const std::string&, long* size) override {
        *size = 3000;
        return std::make_unique<R>();
    }
    std::unique_ptr<XferFile> create(const std::string& path) override {
        // Directly inside "rx/", never a parent or an absolute path.
        if (path.rfind("rx/", 0) != 0) std::abort();
        std::string name = path.substr(3);
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\:") != std::string::npos)
            std::abort();
        if (path != "rx/X") fuzzcheck::check_received_path(path);  // "X" is the user's own name
        sizes[path] = 0;
        return std::make_unique<F>(*this, path);
    }
    int remove(const std::string& path) override {
        sizes.erase(path);
        return 0;
    }
};

class NoStatus : public XferStatus {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 1) return 0;
    XmMode mode{(data[0] & 1) != 0, (data[0] & 2) != 0, static_cast<XmBatch>((data[0] >> 2) % 3)};
    FuzzLine line(data + 1, size - 1);
    NoStatus status;
    CheckFiles files;
    XmEnv env{line, status, files, (data[0] & 0x40) != 0};
    if (data[0] & 0x80) {
        xfer_file_entry b{"B", "b", nullptr}, a{"A", "a", &b};
        mode.crc = true;
        xm_send_with(env, mode, &a);
        return 0;
    }
    XmResult r = xm_receive_with(env, mode, mode.batch != XmBatch::None ? nullptr : "rx/X", "rx");
    // Nothing arrived in more than the input's bytes.
    long total = 0;
    for (auto& [p, n] : files.sizes) total += n;
    if (total > static_cast<long>(size)) std::abort();
    if (r != kXmOk && !files.sizes.empty() && mode.batch == XmBatch::None) std::abort();
    return 0;
}
