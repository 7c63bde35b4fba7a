// Finding the port: the serial devices the kernel has (sysfs), each with
// its /dev/serial/by-id names, its driver and the process that holds it
// (the lock an open takes). Nothing is opened: opening a port raises DTR,
// which resets many boards.
#pragma once

#include <string>
#include <vector>

namespace serial {

struct SerialDeviceInfo {
    std::string path;                // /dev/ttyUSB0
    std::vector<std::string> by_id;  // the /dev/serial/by-id names that lead there
    std::string driver;              // ftdi_sio, cdc_acm, port (a UART), pty; "" unknown
    long holder = 0;                 // the process holding it, 0 none known
};

// Where the kernel's views are (a test gives a tree of its own).
struct DeviceRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
};

// Every tty with a device behind it, by name (ttyS ports where no UART
// answers are left out).
std::vector<SerialDeviceInfo> serial_devices(const DeviceRoots& roots = {});
// What is known of the device a path leads to (links followed).
SerialDeviceInfo serial_device_info(const std::string& path, const DeviceRoots& roots = {});
// One line: "/dev/ttyUSB0  ftdi_sio  /dev/serial/by-id/usb-...  in use by process 4711".
std::string serial_device_text(const SerialDeviceInfo& d);

}  // namespace serial
