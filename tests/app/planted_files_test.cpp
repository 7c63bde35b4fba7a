// Files that are not files: a FIFO, a link to /dev/zero or a directory
// where a settings file or a list belongs reads as a missing file, at once
// (a FIFO blocked the open for ever, a link to /dev/zero grew the process
// by gigabytes), and a regular file is read no further than its format
// needs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "dial/phone_list.h"
#include "platform/files.h"
#include "rig/program.h"
#include "serial/device.h"
#include "serial/modem_device.h"
#include "serial/port_map.h"
#include "settings/setup.h"

namespace {

enum class Kind { Fifo, LinkToZero, Directory };

bool plant(const rig::TempDir& dir, const std::string& name, Kind kind) {
    const std::string at = dir.file(name);
    switch (kind) {
        case Kind::Fifo: return mkfifo(at.c_str(), 0600) == 0;
        case Kind::LinkToZero: return symlink("/dev/zero", at.c_str()) == 0;
        case Kind::Directory: return mkdir(at.c_str(), 0700) == 0;
    }
    return false;
}

// What the built-in modem says to a dial of a number, with kxmodem.cfg
// looked for in dir: the map is read at the dial, under the modem's lock.
std::string modem_dials(const std::string& dir, const std::string& number) {
    auto modem = serial::make_modem_device("modem", [dir] { return dir; });
    if (modem->open(serial::LineParams{}) != 0) return "not opened";
    const std::string command = "ATDT" + number + "\r";
    modem->write(reinterpret_cast<const uint8_t*>(command.data()), static_cast<int>(command.size()));
    std::string said;
    uint8_t buf[256];
    for (int n; (n = modem->read_now(buf, sizeof buf)) > 0;) said.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    return said;
}

// Each file, and what its program path does when the file is missing.
struct FileCase {
    const char* name;
    std::function<bool(const rig::TempDir&)> reads_as_missing;
};

const FileCase kFiles[] = {
    {"kxsetup.dat", [](const rig::TempDir&) { return setup_load() == 0; }},
    {"kxports.cfg", [](const rig::TempDir& d) { return serial::ports_cfg_load(d.path()).empty(); }},
    {"phone.lst",
     [](const rig::TempDir&) {
         pl_load();
         return phone_list().loaded && phone_list().entries.empty();
     }},
    {"kxmodem.cfg",
     [](const rig::TempDir& d) {
         // An unlisted number: nothing answers, as with no map at all.
         return modem_dials(d.path(), "5551234").find("NO CARRIER") != std::string::npos;
     }},
};

TEST(PlantedFiles, ReadAsMissingAtOnce) {
    const struct {
        const char* what;
        Kind kind;
    } kinds[] = {{"FIFO", Kind::Fifo}, {"link to /dev/zero", Kind::LinkToZero}, {"directory", Kind::Directory}};
    for (const FileCase& f : kFiles) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(f.name) + " as a " + k.what);
            rig::Program program;
            ASSERT_TRUE(plant(program.dir(), f.name, k.kind));
            EXPECT_TRUE(f.reads_as_missing(program.dir()));
        }
    }
}

// The same names as regular files are read (the table's checks are not
// true of every file).
TEST(PlantedFiles, RegularFilesStillLoad) {
    rig::Program program;
    std::string record(kSetupSize, '\0');
    program.dir().write("kxsetup.dat", record);
    program.dir().write("kxports.cfg", "COM2=tcp:example.org:23\n");
    program.dir().write("phone.lst", std::string(kPhoneEntrySize, 'A'));
    program.dir().write("kxmodem.cfg", "5551234 = 127.0.0.1:1\n");
    for (const FileCase& f : kFiles) EXPECT_FALSE(f.reads_as_missing(program.dir())) << f.name;
}

TEST(PlantedFiles, ARegularFileIsReadUpToItsLimit) {
    rig::TempDir dir;
    dir.write("big", std::string(100000, 'x'));
    const auto text = platform::read_regular_file(dir.file("big"), 4096);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 4096u);
    EXPECT_EQ(platform::read_regular_file(dir.file("big"), 1u << 20)->size(), 100000u);
    EXPECT_FALSE(platform::read_regular_file(dir.file("none"), 4096).has_value());
}

// A phone list longer than the list can show loads the entries it can.
TEST(PlantedFiles, APhoneListLoadsAtMostTheEntriesTheListCounts) {
    rig::Program program;
    program.dir().write("phone.lst", std::string((kPhoneListMaxEntries + 10) * kPhoneEntrySize, 'A'));
    pl_load();
    EXPECT_EQ(phone_list().entries.size(), kPhoneListMaxEntries);
}

}  // namespace
