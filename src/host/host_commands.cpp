// The command loop: help, list, move, goodbye, paging the operator, and
// the transfers' dispatch.
#include "host/host_commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>

#include "host/chat.h"
#include "host/context.h"
#include "host/host.h"
#include "host/host_files.h"
#include "host/host_input.h"
#include "host/host_transfer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "settings/dirs.h"
#include "settings/setup.h"

namespace {

HostState& hs() { return host::context().host; }

constexpr uint64_t kMenuIdleMs = 120000;
constexpr const char* kNotAvailable = "\r\nThe option you selected is not available to you.\r\n";

// Esc, a time-out or a dropped line at the pattern prompt ends the command without a listing; a
// bare Enter lists everything.
void list_command() {
    HostState& h = hs();
    host_prompt(6);
    if (host_read_line(true) != 1) return;
    std::string pattern = host_input();
    if (pattern.empty()) pattern = "*.*";
    const auto entries = host_list(h.root, h.dir, pattern, h.level >= 2);
    if (entries.empty()) {
        host_send("\r\nNo files found\r\n");
        return;
    }
    // The line count starts afresh here. The mode 2 call at the end holds a nearly full last page
    // before the menu follows; a caller who stops the listing skips that wait.
    host_paged_output("", 0);
    for (const HostListEntry& e : entries)
        if (!host_paged_output(host_list_line(e), 1)) return;
    host_paged_output("", 2);
}

void move_command() {
    HostState& h = hs();
    host_prompt(7);
    if (host_read_line(true) != 1 || host_input().empty()) return;
    // This refers to the shared input line, so it holds only until the next host_read_line.
    const std::string& line = host_input();
    if (line.size() >= 2 && line[1] == ':') {
        host_send("\r\nCannot change drive.\r\n");
        return;
    }
    const std::string to = host_move_target(h.root, h.dir, line);
    if (to.empty() || !platform::change_dir(to)) {
        host_send("\r\nPath does not exist.\r\n");
        return;
    }
    // Set only after the process directory has changed, so a failed move leaves both as they were.
    h.dir = to;
}

void goodbye_command() {
    host_prompt(8);
    if (host_read_line(true) != 1) return;
    const std::string& in = host_input();
    if (!in.empty() && (in[0] == 'Y' || in[0] == 'y')) {
        host_send("\r\nGoodbye!\r\n");
        // Only a flag: host_command_loop sees it at its next test and ends there.
        hs().goodbye = true;
    }
}

}  // namespace

// Breaks the text into lines and pages them. True means the file was read, even if the caller
// stopped it at a "--more--".
bool host_send_file(const char* name) {
    HostState& h = hs();
    const auto path = platform::find_nocase(dirs().help_dir, name);
    std::optional<std::string> text;
    if (path) text = platform::read_regular_file(*path, 1 << 20);
    if (text) {
        host_paged_output("", 0);
        size_t at = 0;
        while (at < text->size()) {
            size_t end = text->find('\n', at);
            // A last line without a line feed runs to the end of the text; at then passes the size
            // and ends the loop.
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            bool go = true;
            // Lines of up to 80 characters.
            do {
                // A 100-character line goes out as 80 and 20, each counted by the pager. The loop
                // tests last, so an empty line is still sent once.
                const std::string part = line.substr(0, 80);
                line.erase(0, part.size());
                go = host_paged_output(part + "\r\n", 1);
            } while (go && !line.empty());
            if (!go) break;
        }
    }
    platform::change_dir(h.dir);
    return text.has_value();
}

std::vector<HostListEntry> host_list(const std::string& root, const std::string& dir,
                                     const std::string& pattern, bool with_dirs) {
    std::vector<HostListEntry> out;
    // A pattern with a directory part gets an empty list, so the listing stays within dir.
    if (!host_plain_name(pattern)) return out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* ent = readdir(d)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        if (!platform::wild_match(pattern, name)) continue;
        const std::string path = path_join(dir, name);
        struct stat st {};
        // stat follows links, so a link is judged by its target: a broken one is skipped, and so
        // is one that leads out of root.
        if (stat(path.c_str(), &st) != 0 || !host_inside(root, path)) continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        if ((is_dir && !with_dirs) || (!is_dir && !S_ISREG(st.st_mode))) continue;
        HostListEntry e;
        e.name = name;
        e.dir = is_dir;
        e.size = st.st_size;
        struct tm tm {};
        const time_t t = st.st_mtime;
        localtime_r(&t, &tm);
        e.year = tm.tm_year + 1900;
        e.month = tm.tm_mon + 1;
        e.day = tm.tm_mday;
        e.hour = tm.tm_hour;
        e.minute = tm.tm_min;
        out.push_back(e);
    }
    closedir(d);
    // readdir gives no order. Names compare by byte value, so capitals sort before small letters.
    std::sort(out.begin(), out.end(),
              [](const HostListEntry& a, const HostListEntry& b) { return a.name < b.name; });
    return out;
}

std::string host_list_line(const HostListEntry& e) {
    char buf[160];
    if (e.dir) {
        std::snprintf(buf, sizeof buf, "  %-12s <DIR>\r\n", e.name.c_str());
    } else {
        // Hour 0 shows as 12 am, 12 as 12 pm and 13 as 1 pm.
        const int hour12 = e.hour % 12 == 0 ? 12 : e.hour % 12;
        std::snprintf(buf, sizeof buf, "  %-12s%9lld  %2d-%2.2d-%2.2d  %2d:%2.2d %s\r\n", e.name.c_str(),
                      e.size, e.month, e.day, e.year - 1900, hour12, e.minute, e.hour < 12 ? "am" : "pm");
    }
    return buf;
}

std::string host_move_target(const std::string& root, const std::string& dir, const std::string& line) {
    if (line.empty() || line.find('\\') != std::string::npos) return "";
    const std::string path = line[0] == '/' ? line : path_join(dir, line);
    // Links and ".." are resolved before the test against root. With root /srv/host and dir
    // /srv/host/a, the line ".." gives /srv/host; from there ".." gives /srv, which is refused.
    const std::string real = host_real_dir(path);
    if (real.empty() || !host_inside(root, real)) return "";
    return real;
}

void host_command_loop() {
    HostState& h = hs();
    // The menu's 120 seconds run from the last selection made, so a caller
    // who only cancels (Esc after Esc) or sends empty lines times out too.
    uint64_t chose_at = platform::millis();
    while (h.on && !h.goodbye && !host_line_down()) {
        // Gives the menu answer the 80-character limit, not the 12 of file names.
        h.file_name_mode = false;
        host_prompt(1);
        const bool chose = host_read_line(true) == 1 && !host_input().empty();
        // host_read_line sets the flag itself when its own 120 seconds pass; this covers a caller
        // who keeps answering with nothing.
        if (!chose && platform::millis() - chose_at >= kMenuIdleMs) h.timed_out = true;
        if (chose) {
            chose_at = platform::millis();
            // Only the first character counts, so "help" works as well as "h". The cast keeps
            // toupper's argument in the range it accepts.
            switch (std::toupper(static_cast<unsigned char>(host_input()[0]))) {
                case 'H':
                case '?':
                    if (!host_send_file("HOSTHELP.TXT")) host_send("\r\nNo help available.\r\n");
                    break;
                case 'C': chat_page_operator(); break;
                case 'D': host_download(); break;
                case 'G': goodbye_command(); break;
                case 'L': list_command(); break;
                case 'M':
                    if (h.level >= 2) {
                        move_command();
                    } else {
                        host_send(kNotAvailable);
                    }
                    break;
                case 'U':
                    if (live().host_allow_uploads) {
                        host_upload();
                    } else {
                        host_send(kNotAvailable);
                    }
                    break;
                default: host_send("\r\nInvalid selection.\r\n");
            }
        }
        // A time-out inside a command ends up here too: list_command, for one, just returns and
        // leaves the flag set.
        if (h.timed_out) {
            host_send("\r\n\r\nYou took too long to respond.\r\n\r\nGoodbye!\r\n");
            break;
        }
    }
}
