// The caller's command loop and the commands that are not transfers.
#pragma once

#include <string>
#include <vector>

// Serves the caller until goodbye, a time-out, carrier loss or the
// operator leaving host mode.
void host_command_loop();
// Sends one of the operator's texts (HOSTMSG.TXT, HOSTHELP.TXT) from the
// help directory with "--more--" paging, then makes the host current
// directory the current one; false when the file could not be read.
bool host_send_file(const char* name);

// One entry of a listing.
struct HostListEntry {
    std::string name;
    bool dir = false;
    long long size = 0;
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0;
};
// The entries of dir matching pattern (case-free, "*.*" is every name),
// by name; directories only when with_dirs; nothing that resolves outside
// root.
std::vector<HostListEntry> host_list(const std::string& root, const std::string& dir,
                                     const std::string& pattern, bool with_dirs);
// An entry as the listing shows it.
std::string host_list_line(const HostListEntry& e);
// The Move command's target: the new host directory, or "" when the line
// names no directory below root. Relative to dir; an absolute path must
// lie below root too.
std::string host_move_target(const std::string& root, const std::string& dir,
                             const std::string& line);
