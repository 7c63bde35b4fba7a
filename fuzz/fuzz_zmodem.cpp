// The Zmodem receiver (and, with the first byte's top bit, the sender)
// against arbitrary peer bytes. Checks: every created path lies directly
// inside the receive directory under a name the name rule keeps, no file
// gets more bytes than arrived, a sender never reads past its file's end,
// nothing hangs or overruns.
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
#include "xfer/zmodem.h"

namespace {

constexpr long kSendSize = 3000;

class CheckFiles : public XferFiles {
public:
    std::map<std::string, long> sizes;
    bool existing = false;  // "rx/f" is there already, 100 bytes
    class F : public XferFile {
    public:
        F(CheckFiles& fs, std::string p) : fs_(fs), p_(std::move(p)) {}
        long read(uint8_t*, long) override { return -1; }
        long write(const uint8_t*, long len) override {
            if (len < 0 || len > 8192) std::abort();
            fs_.sizes[p_] += len;
            return len;
        }
        int close() override { return 0; }

    private:
        CheckFiles& fs_;
        std::string p_;
    };
    class R : public XferFile {
    public:
        long read(uint8_t* buf, long max) override {
            long n = std::min<long>(max, kSendSize - pos_);
            if (n < 0 || max > 8192) std::abort();
            std::memset(buf, 'x', static_cast<size_t>(n));
            pos_ += n;
            return n;
        }
        long write(const uint8_t*, long) override { return -1; }
        int close() override { return 0; }
        int rewind() override {
            pos_ = 0;
            return 0;
        }
        int seek(long long pos) override {
            if (pos < 0 || pos > kSendSize) std::abort();  // a ZRPOS past the end got through
            pos_ = static_cast<long>(pos);
            return 0;
        }

    private:
        long pos_ = 0;
    };
    std::unique_ptr<XferFile> open_read(const std::string&, long* size) override {
        *size = kSendSize;
        return std::make_unique<R>();
    }
    static void check_path(const std::string& path) {
        // Directly inside "rx/", never a parent or an absolute path.
        if (path.rfind("rx/", 0) != 0) std::abort();
        std::string name = path.substr(3);
        if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
            name.find_first_of("/\\:") != std::string::npos)
            std::abort();
        fuzzcheck::check_received_path(path);
    }
    std::unique_ptr<XferFile> create(const std::string& path) override {
        check_path(path);
        sizes[path] = 0;
        return std::make_unique<F>(*this, path);
    }
    std::unique_ptr<XferFile> open_append(const std::string& path) override {
        check_path(path);
        if (path != "rx/f" || !existing) std::abort();  // only what file_info said is there
        return std::make_unique<F>(*this, path);
    }
    bool file_info(const std::string& path, XferFileInfo* info) override {
        if (path != "rx/f" || !existing) return false;
        info->size = 100;
        return true;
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
    rig::ScriptLine line;
    fuzzcheck::ChunkPeer peer(line, data + 1, size - 1);
    NoStatus status;
    CheckFiles files;
    files.existing = (data[0] & 1) != 0;
    ZmEnv env{line, status, files};
    if (data[0] & 0x80) {
        xfer_file_entry b{"B", "b", nullptr}, a{"A", "a", &b};
        ZmSendOptions o;
        o.resume = (data[0] & 2) != 0;
        o.max_subpacket = (data[0] & 4) ? 8192 : 1024;
        zm_send_with(env, &a, o);
        return 0;
    }
    ZmReceiveOptions o;
    o.offer_crc32 = (data[0] & 2) != 0;
    zm_receive_with(env, "rx", o);
    // Nothing arrived in more than the input's bytes.
    long total = 0;
    for (auto& [p, n] : files.sizes) total += n;
    if (total > static_cast<long>(size)) std::abort();
    return 0;
}
