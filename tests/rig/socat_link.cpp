#include "rig/socat_link.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rig/net.h"

namespace rig {

bool SocatLink::start(const std::string& script) {
    stop();
    const std::string pty = "PTY,link=" + link_ + ",rawer,wait-slave";
    const std::string exec = "SYSTEM:" + script;
    pid_ = fork();
    if (pid_ == 0) {
        execlp("socat", "socat", pty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid_ > 0 && wait_for([&] { return access(link_.c_str(), F_OK) == 0; }, 5000);
}

void SocatLink::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace rig
