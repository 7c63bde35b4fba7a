// Downloads and uploads: the protocol menu built from the transfer table,
// the file names asked for, the dialogue around each transfer.
#include "host/host_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "host/context.h"
#include "host/host.h"
#include "host/host_files.h"
#include "host/host_input.h"
#include "platform/files.h"
#include "serial/com.h"
#include "settings/dirs.h"

namespace {

HostState& hs() { return host::context().host; }

constexpr const char* kCtrlX = "\r\nPress Ctrl-X several times to cancel.\r\n";

// A name in capitals reads as a word ("ASCII" is "Ascii").
std::string label_of(const XferProtocol& p) {
    std::string s = p.menu_text;
    if (std::none_of(s.begin(), s.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
        for (size_t i = 1; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

int rank(const XferProtocol& p) {
    return (p.batch == XferBatch::Single ? 0 : 1) + (p.line == XferLineUse::NoXonXoff ? 2 : 0);
}

// The family word of a protocol's name ("Xmodem" of "Xmodem CRC" and of
// "Ymodem-G").
std::string family(const std::string& label) { return label.substr(0, label.find_first_of(" -/")); }

bool is_kermit(const XferProtocol& p) {
    return p.id == XferProtocolId::Kermit || p.id == XferProtocolId::SuperKermit;
}

// The protocol menu and its prompt: the chosen protocol, or null.
const HostProtocol* choose_protocol(const std::vector<HostProtocol>& menu) {
    host_send(host_protocol_menu());
    host_prompt(3);
    if (host_read_line(true) != 1 || host_input().empty()) return nullptr;
    const std::string& in = host_input();
    if (!std::isdigit(static_cast<unsigned char>(in[0]))) return nullptr;
    const int n = std::atoi(in.c_str());
    if (n < 1 || n > static_cast<int>(menu.size())) return nullptr;
    return &menu[static_cast<size_t>(n - 1)];
}

// The path in the host directory of a name a caller typed (matched
// without regard to case); none when nothing has it.
std::optional<std::string> find_name(const std::string& typed) {
    if (!host_plain_name(typed)) return std::nullopt;
    return platform::find_nocase(hs().dir, typed);
}

// A regular file below the host path that can be read.
bool readable(const std::string& path) {
    struct stat st {};
    return host_inside(hs().root, path) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

// Asks for a file name (prompt 4, 12 characters). Download: the path of an
// existing file, "" after "File does not exist." or an empty or cancelled
// line. Upload: the path of a name that is free.
std::string ask_file(bool download) {
    HostState& h = hs();
    host_prompt(4);
    h.file_name_mode = true;
    const int r = host_read_line(true);
    h.file_name_mode = false;
    const std::string typed = host_input();
    if (r != 1 || typed.empty()) return "";
    if (download) {
        const auto found = find_name(typed);
        const std::string path = found.value_or("");
        if (!found || !readable(path)) {
            host_send("\r\nFile does not exist.\r\n");
            return "";
        }
        return path;
    }
    if (!host_plain_name(typed)) return "";
    if (platform::find_nocase(h.dir, typed)) {
        host_send("\r\nFile already exists.\r\n");
        return "";
    }
    return path_join(h.dir, typed);
}

void wait_2s() { delay_seconds(2); }

XferResult run(const XferProtocol& p, XferDirection dir, const XferRequest& r) {
    HostState& h = hs();
    HostFilesScope scope(h.root);
    const XferResult res = dir == XferDirection::Send ? xfer_send(p, r.quiet()) : xfer_receive(p, r.quiet());
    h.renamed = scope.files().renamed;
    return res;
}

void after(const HostProtocol& c, XferResult r) {
    if (c.row->id == XferProtocolId::Ascii || is_kermit(*c.row)) return;
    host_send("\r\n" + family(c.label) + (r == XferResult::Complete ? " transfer completed.\r\n" : " transfer canceled.\r\n"));
}

void tell_renamed() {
    HostState& h = hs();
    for (const auto& [was, now] : h.renamed) host_send("\r\n" + was + " exists; stored as " + now + ".\r\n");
    h.renamed.clear();
}

}  // namespace

std::vector<HostProtocol> host_protocols() {
    std::vector<HostProtocol> out;
    for (const XferProtocol& p : xfer_protocols()) {
        if (p.batch == XferBatch::HostDriven) continue;
        auto same = std::find_if(out.begin(), out.end(), [&](const HostProtocol& c) {
            return c.row->menu_send == p.menu_send && c.row->menu_receive == p.menu_receive;
        });
        if (same != out.end()) {
            same->label += "/" + label_of(p);
            continue;
        }
        out.push_back({&p, label_of(p)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const HostProtocol& a, const HostProtocol& b) { return rank(*a.row) < rank(*b.row); });
    return out;
}

int host_protocol_count() { return static_cast<int>(host_protocols().size()); }

std::string host_protocol_menu() {
    const auto menu = host_protocols();
    // Two columns of the protocols; the Esc line takes the slot after the
    // last one when the right column has room, else a line of its own.
    std::vector<std::string> cells;
    for (size_t i = 0; i < menu.size(); ++i) cells.push_back(std::to_string(i + 1) + ". " + menu[i].label);
    const size_t rows = (cells.size() + 1) / 2;
    const char* esc = "Esc cancels transfer";
    const bool esc_fits = cells.size() < 2 * rows;
    if (esc_fits) cells.push_back(esc);
    std::string text = "\r\nChoose a file transfer protocol...\r\n";
    for (size_t r = 0; r < rows; ++r) {
        std::string line = cells[r];
        if (r + rows < cells.size()) {
            line.resize(std::max<size_t>(line.size() + 1, 19), ' ');
            line += cells[r + rows];
        }
        text += line + "\r\n";
    }
    if (!esc_fits) text += std::string(esc) + "\r\n";
    return text;
}

void host_download() {
    HostState& h = hs();
    host_send("\r\nFile Download");
    const std::string path = ask_file(true);
    if (path.empty()) return;
    const auto menu = host_protocols();
    const HostProtocol* c = choose_protocol(menu);
    if (!c) return;
    const XferProtocol& p = *c->row;
    if (p.id == XferProtocolId::Ascii) {
        host_prompt(5);
        if (host_read_line(false) != 1) return;
        run(p, XferDirection::Send, XferRequest::file(path));
        return;
    }
    if (is_kermit(p)) {
        host_send("\r\nBegin your " + c->label + " receive now.");
        run(p, XferDirection::Send, XferRequest::file(path));
        return;
    }
    if (p.batch == XferBatch::Single) {
        host_send("\r\nBegin your " + c->label + " receive now.");
        host_send(kCtrlX);
        wait_2s();
        after(*c, run(p, XferDirection::Send, XferRequest::file(path)));
        return;
    }
    // A batch: more names until an empty line.
    host_send("\r\nSpecify multiple files, blank filename starts transfer\r\n");
    std::vector<std::string> paths{path};
    while (h.on && !host_line_down() && !h.timed_out) {
        host_prompt(4);
        h.file_name_mode = true;
        const int r = host_read_line(true);
        h.file_name_mode = false;
        if (r != 1) return;
        if (host_input().empty()) break;
        const auto found = find_name(host_input());
        const std::string more = found.value_or("");
        if (!found || !readable(more)) {
            host_send("\r\nFile does not exist.\r\n");
            continue;
        }
        paths.push_back(more);
    }
    if (!h.on || host_line_down() || h.timed_out) return;
    std::vector<std::unique_ptr<xfer_file_entry>> list;
    xfer_file_entry* head = nullptr;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        auto e = std::make_unique<xfer_file_entry>();
        const size_t slash = it->rfind('/');
        e->name = it->substr(slash + 1);
        e->path = *it;
        e->next = head;
        head = e.get();
        list.push_back(std::move(e));
    }
    host_send("\r\nBegin your " + c->label + " receive now.");
    host_send(kCtrlX);
    wait_2s();
    after(*c, run(p, XferDirection::Send, XferRequest::list(head)));
}

void host_upload() {
    HostState& h = hs();
    char buf[96];
    std::snprintf(buf, sizeof buf, "\r\nFile Upload\r\n%llu bytes available.\r\n",
                  static_cast<unsigned long long>(platform::free_bytes(h.dir)));
    host_send(buf);
    const auto menu = host_protocols();
    const HostProtocol* c = choose_protocol(menu);
    if (!c) return;
    const XferProtocol& p = *c->row;
    if (p.id == XferProtocolId::Ascii) {
        const std::string path = ask_file(false);
        if (path.empty()) return;
        host_send("\r\nStart your ASCII send now.\r\nPress Ctrl-Z when complete.\r\n");
        run(p, XferDirection::Receive, XferRequest::file(path));
        host_send("\r\nASCII receive completed.\r\n");
        tell_renamed();
        return;
    }
    if (is_kermit(p)) {
        host_send("\r\nStart your " + c->label + " send now.\r\n");
        run(p, XferDirection::Receive, XferRequest::directory(h.dir));
        tell_renamed();
        return;
    }
    if (p.batch == XferBatch::Single) {
        const std::string path = ask_file(false);
        if (path.empty()) return;
        host_send("\r\nStart your " + c->label + " send now.");
        host_send(kCtrlX);
        wait_2s();
        after(*c, run(p, XferDirection::Receive, XferRequest::file(path)));
        tell_renamed();
        return;
    }
    host_send("\r\nStart your " + c->label + " send now.");
    host_send(kCtrlX);
    wait_2s();
    after(*c, run(p, XferDirection::Receive, XferRequest::directory(h.dir)));
    tell_renamed();
}
