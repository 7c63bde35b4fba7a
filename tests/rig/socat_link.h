// socat making a pty whose slave is linked at a path, with a shell script
// on the master side (run once the slave is opened): the far end of a real
// line that can be taken away (the link goes with socat) and brought back.
#pragma once

#include <sys/types.h>

#include <string>

namespace rig {

class SocatLink {
public:
    explicit SocatLink(std::string link) : link_(std::move(link)) {}
    ~SocatLink() { stop(); }
    SocatLink(const SocatLink&) = delete;
    SocatLink& operator=(const SocatLink&) = delete;

    // Starts socat; true once the link is there (at most 5 s).
    bool start(const std::string& script);
    // Ends socat (SIGTERM; it removes the link) and waits for it.
    void stop();
    const std::string& link() const { return link_; }

private:
    std::string link_;
    pid_t pid_ = -1;
};

}  // namespace rig
