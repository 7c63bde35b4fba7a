// The two transfers a host's "T" packet asks for (internal to the engine).
#pragma once

#include <string>

#include "xfer/bplus.h"

// 0 when the exchange ended in order (also after a reported file error),
// -1 when it failed.
int bplus_upload(Bplus& s, const std::string& host_name);
int bplus_download(Bplus& s, const std::string& host_name);
