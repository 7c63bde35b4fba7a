#include "app/help_dir.h"

#include <cstdio>

#include "platform/files.h"

std::string find_help_dir(const std::string& start_dir) {
    if (platform::find_nocase(start_dir, "HELP.DAT")) return start_dir;
    const std::string user = platform::user_data_dir();
    for (char drive = 'A'; drive <= 'E'; ++drive) {
        std::string dir = platform::drive_dir(drive);
        if (dir.empty() || !platform::find_nocase(dir, "HELP.DAT")) continue;
        // The installed files are shared and may be read-only: give the user
        // a copy so the setup file and phone list are per user and writable.
        if (drive != 'A' && !user.empty() && platform::seed_dir(dir, user) &&
            platform::find_nocase(user, "HELP.DAT"))
            dir = user;
        platform::change_dir(dir);
        return dir;
    }
    std::fputs("\nNot able to locate Help files.", stdout);
    std::fputs("\nPlease insert Korvex diskette #2 into", stdout);
    std::fprintf(stdout, "\ndrive %c: and start again.\n", 'A');
    std::fflush(stdout);
    platform::change_dir(start_dir);
    return "";
}
