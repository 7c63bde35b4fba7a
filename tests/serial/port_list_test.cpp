// Finding the port in a tree laid out as the kernel lays out /sys and /dev:
// the ttys with a device behind them, each with its driver and by-id
// names; ttyS ports without a UART and ttys without a device are left out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rig/tempdir.h"
#include "serial/port_list.h"

namespace {

void mkdirs(const std::string& p) {
    for (size_t at = 1; (at = p.find('/', at)) != std::string::npos; ++at) mkdir(p.substr(0, at).c_str(), 0755);
    mkdir(p.c_str(), 0755);
}

// sys/class/tty/NAME with a device whose driver is `driver` ("" no device),
// and dev/NAME.
void tty(const rig::TempDir& t, const std::string& name, const std::string& driver, int type = -1) {
    const std::string dir = t.file("sys/class/tty/" + name);
    mkdirs(dir);
    if (!driver.empty()) {
        mkdirs(t.file("sys/bus/drivers/" + driver));
        mkdirs(dir + "/device");
        ASSERT_EQ(symlink(("../../../../bus/drivers/" + driver).c_str(), (dir + "/device/driver").c_str()), 0);
    }
    if (type >= 0) t.write("sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
    mkdirs(t.file("dev"));
    t.write("dev/" + name, "");
}

}  // namespace

TEST(PortList, DevicesWithTheirDriversAndByIdNames) {
    rig::TempDir t;
    tty(t, "ttyUSB0", "ftdi_sio");
    tty(t, "ttyACM0", "cdc_acm");
    tty(t, "ttyS0", "port", 4);
    tty(t, "ttyS1", "port", 0);  // no UART there
    tty(t, "tty1", "");          // a console, no device
    mkdirs(t.file("dev/serial/by-id"));
    ASSERT_EQ(symlink("../../ttyUSB0", t.file("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0").c_str()), 0);

    const serial::DeviceRoots roots{t.file("sys"), t.file("dev")};
    const auto list = serial::serial_devices(roots);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(serial::serial_device_text(list[0]), t.file("dev/ttyACM0") + "  cdc_acm");
    EXPECT_EQ(serial::serial_device_text(list[1]), t.file("dev/ttyS0") + "  port");
    EXPECT_EQ(serial::serial_device_text(list[2]),
              t.file("dev/ttyUSB0") + "  ftdi_sio  " + t.file("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"));
    // Through its by-id name the same device is found.
    const auto by_name = serial::serial_device_info(t.file("dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"), roots);
    EXPECT_EQ(by_name.driver, "ftdi_sio");
}
