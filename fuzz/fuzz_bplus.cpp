// Feeds arbitrary host bytes to the B+ engine: packet reader, unquoting,
// checks, parameters, transfer requests. Files go to a scratch directory;
// a name with a directory part reaching the file store aborts.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/context.h"
#include "xfer/bplus.h"
#include "xfer/bplus_dir_files.h"
#include "xfer/bplus_host.h"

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

void clear_scratch();

// A plain array: it must outlive the exit handler that removes the directory.
char scratch_dir[] = "/tmp/fuzz-bplus-XXXXXX";

std::string scratch() {
    static bool made = [] {
        if (!mkdtemp(scratch_dir)) abort();
        std::atexit([] {
            clear_scratch();
            rmdir(scratch_dir);
        });
        return true;
    }();
    (void)made;
    return scratch_dir;
}

void clear_scratch() {
    DIR* d = opendir(scratch().c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        unlink((scratch() + "/" + e->d_name).c_str());
    }
    closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size == 0) return 0;
    clear_scratch();
    if (FILE* f = fopen((scratch() + "/UP.TXT").c_str(), "wb")) {
        fwrite(data, 1, size > 3000 ? 3000 : size, f);
        fclose(f);
    }
    bphost::Wire wire;
    for (size_t i = 1; i < size; ++i) wire.host_send(data[i]);
    QuietStatus status(wire);
    CheckedFiles files(scratch());
    Bplus s(wire, status, files);
    s.char_timeout_ms = 1000;
    bplus_run(s, (data[0] & 1) != 0);
    if (s.outstanding < 0 || s.outstanding > 2 || s.rx_len < 0 || s.rx_len > kBpMaxData) abort();
    return 0;
}
