// Checks the transfer fuzz targets share on every name a protocol created:
// the name holds no control byte and nothing the name rule would change,
// and the real file store, given that name with a link planted under it in
// a scratch directory of its own, creates a regular file and writes
// nothing through the link.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "xfer/xfer_env.h"

namespace fuzzcheck {

inline void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, name.c_str());
    std::abort();
}

// name: the last component of a created path.
inline void check_received_name(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) fail("control byte in a created name", name);
    if (xfer_safe_name(name) != name) fail("created name the name rule would change", name);
    if (name.empty() || name.size() > 255) return;
    char tmpl[] = "/tmp/kx-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    const std::string dir = tmpl, outside = dir + "/.outside", at = dir + "/" + name;
    int fd = ::open(outside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, "keep", 4) != 4) std::abort();
    ::close(fd);
    if (symlink(outside.c_str(), at.c_str()) != 0) std::abort();
    auto f = xfer_disk_files().create(at);
    if (!f || f->write(reinterpret_cast<const uint8_t*>("new"), 3) != 3) fail("cannot create", name);
    f->close();
    struct stat st {}, out {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail("created path is a link", name);
    if (stat(outside.c_str(), &out) != 0 || out.st_size != 4) fail("written through a link", name);
    ::unlink(at.c_str());
    ::unlink(outside.c_str());
    ::rmdir(dir.c_str());
}

inline void check_received_path(const std::string& path) {
    size_t slash = path.rfind('/');
    check_received_name(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace fuzzcheck
