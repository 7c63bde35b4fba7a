// The caller's downloads and uploads, with the protocols of the transfer
// table.
#pragma once

#include <string>
#include <vector>

#include "xfer/protocols.h"

// One choice of the host protocol menu: the table's rows it stands for
// (rows that share their menu items are one choice) and its name.
struct HostProtocol {
    const XferProtocol* row;
    std::string label;
};
// The choices in menu order: single-file protocols before batch ones, the
// protocols that keep the line's character format last; the rows a host
// drives itself (B+) are left out.
std::vector<HostProtocol> host_protocols();
int host_protocol_count();
// The menu text as sent before the selection prompt.
std::string host_protocol_menu();

void host_download();
void host_upload();
