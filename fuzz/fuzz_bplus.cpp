// Feeds arbitrary host bytes to the B+ engine: packet reader, unquoting,
// checks, parameters, transfer requests. Files live in the in-memory store;
// a name with a directory part reaching the file store, or a file made
// outside the transfer directory, aborts.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/context.h"
#include "xfer/bplus.h"
#include "xfer/bplus_dir_files.h"
#include "xfer/bplus_host.h"
#include "xfer/mem_files.h"
#include "received_names.h"

namespace {

struct QuietStatus : XferStatus {
    explicit QuietStatus(bphost::Wire& w) : wire(w) {}
    bphost::Wire& wire;
    int cancel_requested() override { return wire.stalled ? 1 : 0; }
};

struct CheckedFiles : BplusDirFiles {
    using BplusDirFiles::BplusDirFiles;
    static void check(const std::string& name) {
        if (!bplus_plain_name(name)) {
            fprintf(stderr, "file store asked for \"%s\"\n", name.c_str());
            abort();
        }
    }
    bool open_read(const std::string& name, long* size) override {
        check(name);
        return BplusDirFiles::open_read(name, size);
    }
    bool create(const std::string& name) override {
        check(name);
        return BplusDirFiles::create(name);
    }
};

const char kDir[] = "/xfer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size == 0) return 0;
    xt::MemFiles mem;
    mem.files[std::string(kDir) + "/UP.TXT"].assign(reinterpret_cast<const char*>(data),
                                                    size > 3000 ? 3000 : size);
    bphost::Wire wire;
    for (size_t i = 1; i < size; ++i) wire.host_send(data[i]);
    QuietStatus status(wire);
    CheckedFiles files(mem, kDir);
    Bplus s(wire, status, files);
    s.char_timeout_ms = 1000;
    bplus_run(s, (data[0] & 1) != 0);
    if (s.outstanding < 0 || s.outstanding > 2 || s.rx_len < 0 || s.rx_len > kBpMaxData) abort();
    const std::string prefix = std::string(kDir) + "/";
    for (const std::string& path : mem.created)
    {
        if (path.rfind(prefix, 0) != 0 || !bplus_plain_name(path.substr(prefix.size()))) abort();
        fuzzcheck::check_received_path(path);
    }
    return 0;
}
