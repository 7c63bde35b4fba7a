// Network lines: a raw TCP connection and a telnet connection. Carrier is
// "connected"; DTR off hangs up; the connection survives a close of the
// port (as a modem stays on line) and is made again by the next open after
// a hang-up.
#pragma once

#include <memory>
#include <string>

#include "serial/device.h"

namespace serial {

struct HostPort {
    std::string host, port;
};
// "host:port", "[v6addr]:port"; without a port, default_port ("" = none).
bool split_host_port(const std::string& s, const char* default_port, HostPort* out);

// host_port: "HOST:PORT" ("[::1]:23" for an IPv6 address).
std::unique_ptr<Device> make_tcp_device(const std::string& host_port);
std::unique_ptr<Device> make_telnet_device(const std::string& host_port);

}  // namespace serial
