/*
 * Runs one transfer named on the command line and turns its result into an exit status, with
 * progress and failures on standard error. shell_transfer_problem checks the switches, and
 * shell_transfer depends on that check: it uses the protocol it looks up without testing for null.
 * While the transfer runs, a TransferProgress is registered as the watch and gathers the file
 * names, from which shell_transfer works out what is incomplete after a failure.
 */
#include "app/shell_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/dirs.h"
#include "xfer/context.h"
#include "xfer/protocols.h"
#include "xfer/xfer_watch.h"

namespace {

// Both sides of a name comparison pass through here, so "YMODEM-G" and "ymodem g" both become
// "ymodemg".
std::string squeezed(std::string_view name) {
    std::string s;
    for (char c : name)
        if (!std::strchr(" -_+", c)) s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return s;
}

// stat follows symbolic links, so a link to a directory counts as one.
bool is_dir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void TransferProgress::file_name(const char* shown) {
    std::string name = shown;
    while (!name.empty() && name.back() == ' ') name.pop_back();  // a field's padding
    if (name.empty()) return;
    // A name reported twice in a row is kept once, because shell_transfer counts these names to
    // find the file a send stopped in.
    if (names.empty() || names.back() != name) names.push_back(name);
    // The size of the file before must not be shown for this one; until file_size is called the
    // line gives no total.
    size_ = -1;
    show(0, true);
}

void TransferProgress::show(long n, bool now) {
    if (!progress_) return;
    const uint64_t t = platform::real_millis();
    // A count that comes too soon is dropped, not kept for later. A new file's first line passes
    // now as true and is shown regardless.
    if (!now && t - last_ < 200) return;
    last_ = t;
    const std::string name = names.empty() ? "" : names.back();
    // The CR and the erase sequence redraw the same row, so a shorter text leaves no tail of a
    // longer one.
    if (size_ >= 0) std::fprintf(stderr, "\r\033[K%s  %ld of %ld bytes", name.c_str(), n, size_);
    else std::fprintf(stderr, "\r\033[K%s  %ld bytes", name.c_str(), n);
    shown_ = true;
}

// Both closed() and the destructor come here; shown_ keeps the second from adding an empty line.
void TransferProgress::end_line() {
    if (shown_) std::fputs("\n", stderr);
    shown_ = false;
}

const XferProtocol* shell_protocol_named(const std::string& name) {
    const std::string want = squeezed(name);
    for (const XferProtocol& p : xfer_protocols())
        if (squeezed(p.name) == want) return &p;
    return nullptr;
}

// Paths are tested as given, so a relative one is right only while the process is still in the
// directory the user started it from.
std::string shell_transfer_problem(const AutoSwitches& a) {
    if (!a.transfer()) return "";
    const bool send = !a.send_protocol.empty();
    const std::string& name = send ? a.send_protocol : a.receive_protocol;
    const XferProtocol* p = shell_protocol_named(name);
    if (!p) {
        std::string known;
        for (const XferProtocol& q : xfer_protocols()) known += std::string(known.empty() ? "" : ", ") + q.name;
        return "unknown protocol '" + name + "' (" + known + ")";
    }
    if (send) {
        if (p->batch == XferBatch::Single && a.send_files.size() > 1)
            return std::string(p->name) + " sends one file";
        for (const std::string& f : a.send_files) {
            struct stat st {};
            // Only a regular file passes: a directory or a pipe is refused even when it is
            // readable.
            if (stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(f.c_str(), R_OK) != 0)
                return "cannot read " + f;
        }
        return "";
    }
    // A one-file protocol needs a target file name, while for the others an empty target is
    // allowed and shell_transfer picks the directory. A directory that is named must already
    // exist.
    if (p->batch == XferBatch::Single) {
        if (a.receive_into.empty()) return std::string(p->name) + " receives into a file: --receive PROTOCOL FILE";
        if (is_dir(a.receive_into)) return a.receive_into + " is a directory; " + p->name + " receives into a file";
    } else if (!a.receive_into.empty() && !is_dir(a.receive_into)) {
        return a.receive_into + " is not a directory";
    }
    return "";
}

int shell_transfer(const AutoSwitches& given) {
    // The names as the user gave them, from where the program was started
    // (it works in its help directory).
    AutoSwitches a = given;
    // With start_dir "/home/u", "a.bin" becomes "/home/u/a.bin". An empty path stays empty, which
    // the choice of directory below relies on.
    auto from_start = [](std::string& p) {
        if (!p.empty() && p[0] != '/') p = dirs().start_dir + "/" + p;
    };
    for (std::string& f : a.send_files) from_start(f);
    from_start(a.receive_into);
    const bool send = !a.send_protocol.empty();
    const XferProtocol& p = *shell_protocol_named(send ? a.send_protocol : a.receive_protocol);
    // The vector gets its full size here and must not grow afterwards: the next pointers and the
    // request point into it until the transfer ends.
    std::vector<xfer_file_entry> entries(a.send_files.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].name = base_name(a.send_files[i]);
        entries[i].path = a.send_files[i];
        entries[i].next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    }
    XferRequest r;
    if (p.batch == XferBatch::Single) {
        r = XferRequest::file(send ? a.send_files[0] : a.receive_into);
    } else if (send && p.batch == XferBatch::Batch) {
        r = XferRequest::list(entries.data());
    } else {
        // The host names the files (B+), or a batch arrives: in the
        // directory given, else where the program was started.
        r = XferRequest::directory(a.receive_into.empty() ? dirs().work_dir : a.receive_into);
    }
    // With standard error sent to a file or pipe no progress is drawn, but the names are still
    // gathered.
    TransferProgress watch(isatty(2) == 1);
    xfer_set_watch(&watch);
    const XferResult result = send ? xfer_send(p, r.quiet()) : xfer_receive(p, r.quiet());
    // watch is a local object, so it is unregistered before the function can return.
    xfer_set_watch(nullptr);
    if (result == XferResult::Complete) return 0;
    // What did not arrive whole: a send's files from the one it stopped in
    // on (those before it were acknowledged before the next began); a
    // receive's file it stopped in, or the partial file it kept.
    const XferEnd& end = xfer::context().window_status.end;
    for (const std::string& line : xfer_end_lines(false, end)) std::fprintf(stderr, "korvex: %s\n", line.c_str());
    std::vector<std::string> incomplete;
    if (send) {
        // The last name seen is the file in progress. If three files were to go and two names were
        // seen, from is 1 and the second and third are listed; if none was seen, all are. The
        // names are printed as the user typed them, from given.
        const size_t from = watch.names.empty() ? 0 : watch.names.size() - 1;
        for (size_t i = from; i < a.send_files.size(); ++i) incomplete.push_back(given.send_files[i]);
    } else if (!end.kept_name.empty()) {
        // The name of a kept partial file comes before the last name announced. With neither, no
        // file is listed, but the status is still 1.
        incomplete.push_back(end.kept_name);
    } else if (!watch.names.empty()) {
        incomplete.push_back(watch.names.back());
    }
    for (const std::string& n : incomplete) std::fprintf(stderr, "korvex: incomplete: %s\n", n.c_str());
    return 1;
}
