/*
 * Lists the serial ports that sysfs shows and describes a port as a record or as a line of text.
 * serial_devices gathers, filters and sorts the names, then hands each to serial_device_info,
 * which follows links and fills in the driver, the by-id names and the lock holder. A missing
 * driver link or by-id directory just leaves its field empty.
 */
#include "serial/port_list.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "serial/tty_device.h"

namespace serial {
namespace {

namespace fs = std::filesystem;

// Falls back to the path as given when it cannot be resolved, for instance because nothing is
// there.
std::string canonical_or(const std::string& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? p : c.string();
}

// The link's last component is the driver's name: a target ending in drivers/ftdi_sio gives
// "ftdi_sio".
std::string driver_of(const std::string& name, const DeviceRoots& r) {
    std::error_code ec;
    fs::path link = fs::read_symlink(r.sys + "/class/tty/" + name + "/device/driver", ec);
    return ec ? "" : link.filename().string();
}

// A ttyS port the serial core made without a UART says type 0.
bool uart_missing(const std::string& name, const DeviceRoots& r) {
    std::ifstream type(r.sys + "/class/tty/" + name + "/type");
    int t = -1;
    // Without a readable number the answer is false, so a port that has no type file stays listed.
    return (type >> t) && t == 0;
}

// target must already be canonical, since only the directory's entries are resolved here.
std::vector<std::string> by_id_names(const std::string& target, const DeviceRoots& r) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(r.dev + "/serial/by-id", ec))
        if (canonical_or(e.path().string()) == target) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

SerialDeviceInfo serial_device_info(const std::string& path, const DeviceRoots& roots) {
    SerialDeviceInfo d;
    d.path = path;
    const std::string real = canonical_or(path);
    struct stat st {};
    const bool chr = stat(real.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    // A pty is told by its device number, before sysfs is asked for a driver.
    if (chr && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143) d.driver = "pty";
    else d.driver = driver_of(fs::path(real).filename().string(), roots);
    d.by_id = by_id_names(canonical_or(roots.dev + "/" + fs::path(real).filename().string()), roots);
    d.holder = tty_lock_holder(path);
    return d;
}

std::vector<SerialDeviceInfo> serial_devices(const DeviceRoots& roots) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(roots.sys + "/class/tty", ec)) {
        const std::string name = e.path().filename().string();
        std::error_code dev_ec;
        if (!fs::exists(e.path() / "device", dev_ec) || uart_missing(name, roots)) continue;
        names.push_back(name);
    }
    // This is plain text order: ttyUSB10 comes before ttyUSB2.
    std::sort(names.begin(), names.end());
    std::vector<SerialDeviceInfo> out;
    for (const std::string& n : names) out.push_back(serial_device_info(roots.dev + "/" + n, roots));
    return out;
}

std::string serial_device_text(const SerialDeviceInfo& d) {
    std::string t = d.path;
    t += "  " + (d.driver.empty() ? std::string("?") : d.driver);
    for (const std::string& id : d.by_id) t += "  " + id;
    if (d.holder > 0) t += "  in use by process " + std::to_string(d.holder);
    return t;
}

}  // namespace serial
