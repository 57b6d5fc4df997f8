#include "platform/launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/files.h"

extern char** environ;

namespace razad_platform {

Status open_default(const std::string& target) {
    if (target.empty()) return fail("Öffnen fehlgeschlagen: kein Ziel angegeben");
    if (target.front() == '-') return fail("Öffnen fehlgeschlagen: ungültiges Ziel: " + target);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        if (err == ENOENT) return fail("Öffnen fehlgeschlagen: xdg-open ist nicht installiert");
        return fail("Öffnen fehlgeschlagen: " + errno_text(err));
    }
    // Collect the opener's exit so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace razad_platform
