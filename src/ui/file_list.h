// A list of chosen files, as the file-list dialog builds it and a batch
// send takes it.
#pragma once

#include <string>

// One file: the name shown (and sent in a batch header), the path it is
// opened by, the next entry (null at the end).
struct fsel_file_entry {
    std::string name;
    std::string path;
    fsel_file_entry* next = nullptr;
};
