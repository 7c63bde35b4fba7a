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
#include "chunk_peer.h"
#include "received_names.h"
#include "rig/script_line.h"
#include "xfer/xmodem.h"

namespace {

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
    rig::ScriptLine line;
    fuzzcheck::ChunkPeer peer(line, data + 1, size - 1);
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
