#include "serial/net_device.h"

namespace serial {
namespace {

class Unreachable : public Device {
public:
    int open(const LineParams&) override { return 2; }
    void close() override {}
    int write(const uint8_t*, int n) override { return n; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void set_break(bool) override {}
    bool dcd() override { return false; }
    bool cts() override { return false; }
};

}  // namespace

std::unique_ptr<Device> make_tcp_device(const std::string&) { return std::make_unique<Unreachable>(); }
std::unique_ptr<Device> make_telnet_device(const std::string&) { return std::make_unique<Unreachable>(); }

}  // namespace serial
