// An in-memory file store for the transfer engines' tests: files by path,
// entries that are not regular files, dates, free space, and failures on
// demand. A path is a key; "dir/name" lies in the directory "dir", a name
// without "/" in the current directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "xfer/xfer_env.h"

namespace xt {

class MemFiles : public XferFiles {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, XferTime> times;  // set by set_modified, else the default
    std::set<std::string> specials;         // listed, but not regular files (a FIFO, a device)
    std::vector<std::string> created, removed;
    std::set<std::string> fail_create;
    long fail_write_after = -1;  // total bytes after which writes fail
    long written = 0;
    uint64_t free = 0;              // free_bytes (0: unknown)
    std::function<void()> on_write;  // called before each write

    std::unique_ptr<XferFile> open_read(const std::string& path, long* size) override {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        *size = static_cast<long>(it->second.size());
        return std::make_unique<File>(*this, path, false);
    }
    // As the real store: an entry under the name (a file, a special) is
    // replaced, a directory is not.
    std::unique_ptr<XferFile> create(const std::string& path) override {
        bool in_a_file = files.count(parent(path)) > 0;  // a plain file holds no entries
        if (fail_create.count(path) || is_dir(path) || in_a_file) return nullptr;
        if (files.count(path) || specials.count(path)) remove(path);
        created.push_back(path);
        files[path].clear();
        times.erase(path);
        return std::make_unique<File>(*this, path, true);
    }
    std::unique_ptr<XferFile> open_append(const std::string& path) override {
        if (!files.count(path)) return nullptr;
        return std::make_unique<File>(*this, path, true);
    }
    int remove(const std::string& path) override {
        removed.push_back(path);
        times.erase(path);
        return files.erase(path) + specials.erase(path) ? 0 : -1;
    }
    bool list_dir(const std::string& dir, std::vector<std::string>* names) override {
        names->clear();
        std::string d = dir;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        bool top = d.empty() || d == ".";
        if (!top && !is_dir(d)) return false;
        std::set<std::string> seen;
        auto take = [&](const std::string& path) {
            std::string rest;
            if (top) rest = path;
            else if (path.compare(0, d.size() + 1, d + "/") == 0) rest = path.substr(d.size() + 1);
            else return;
            rest = rest.substr(0, rest.find('/'));  // a directory of deeper entries
            if (!rest.empty() && seen.insert(rest).second) names->push_back(rest);
        };
        for (auto& [path, body] : files) take(path);
        for (auto& path : specials) take(path);
        return true;
    }
    bool file_info(const std::string& path, XferFileInfo* info) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        info->size = static_cast<long long>(it->second.size());
        auto t = times.find(path);
        info->modified = t == times.end() ? XferTime{} : t->second;
        return true;
    }
    bool set_modified(const std::string& path, const XferTime& t) override {
        if (!files.count(path)) return false;
        times[path] = t;
        return true;
    }
    uint64_t free_bytes(const std::string&) override { return free; }

    // Whether some entry lies below path.
    bool is_dir(const std::string& path) const {
        std::string p = path + "/";
        auto below = [&](const std::string& k) { return k.compare(0, p.size(), p) == 0; };
        return std::any_of(files.begin(), files.end(), [&](auto& f) { return below(f.first); }) ||
               std::any_of(specials.begin(), specials.end(), below);
    }

private:
    static std::string parent(const std::string& path) {
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? "." : path.substr(0, slash);
    }

    class File : public XferFile {
    public:
        File(MemFiles& fs, std::string path, bool writing)
            : fs_(fs), path_(std::move(path)), writing_(writing) {}
        long read(uint8_t* buf, long max) override {
            if (writing_) return -1;
            const std::string& d = fs_.files[path_];
            long n = std::min<long>(max, static_cast<long>(d.size()) - pos_);
            if (n <= 0) return 0;
            std::copy(d.begin() + pos_, d.begin() + pos_ + n, buf);
            pos_ += n;
            return n;
        }
        long write(const uint8_t* buf, long len) override {
            if (!writing_) return -1;
            if (fs_.on_write) fs_.on_write();
            if (fs_.fail_write_after >= 0 && fs_.written + len > fs_.fail_write_after) return -1;
            fs_.written += len;
            fs_.files[path_].append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
            return len;
        }
        int close() override { return 0; }
        int rewind() override {
            pos_ = 0;
            return 0;
        }
        int seek(long long pos) override {
            if (pos < 0 || pos > static_cast<long long>(fs_.files[path_].size())) return -1;
            pos_ = static_cast<long>(pos);
            return 0;
        }

    private:
        MemFiles& fs_;
        std::string path_;
        bool writing_;
        long pos_ = 0;
    };
};

}  // namespace xt
