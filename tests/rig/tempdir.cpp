/*
 * Makes a uniquely named folder in the system's temporary directory and deletes it, with its
 * contents, in the destructor.
 */
#include "rig/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rig {

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvex-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Without the owner's permissions on the folder remove_all could not empty it. Errors land in
    // ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace rig
