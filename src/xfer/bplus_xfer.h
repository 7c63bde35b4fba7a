// The two transfers a host's "T" packet asks for (internal to the engine).
#pragma once

#include <string>

#include "xfer/bplus.h"

// Ok when the exchange ended in order (also after a reported file error),
// Failed when it failed.
BpStep bplus_upload(Bplus& s, const std::string& host_name);
BpStep bplus_download(Bplus& s, const std::string& host_name);
