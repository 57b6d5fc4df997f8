/*
 * Starts other programs with posix_spawn and returns without waiting for them: both entry points
 * build a null-ended argument list, pass on this process's environment, and hand the new process
 * id to a detached thread that waits for its exit.
 */
#include "platform/launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/files.h"

extern char** environ;

namespace razad_platform {

namespace {

// Collects the exit of a started process so that it does not linger as a zombie.
void reap(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait (EINTR), which is then repeated; any other failure ends
        // the thread quietly.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

Status open_default(const std::string& target) {
    if (target.empty()) return fail("Öffnen fehlgeschlagen: kein Ziel angegeben");
    if (target.front() == '-') return fail("Öffnen fehlgeschlagen: ungültiges Ziel: " + target);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // The spawn functions return their error number, so `err` is translated here, not `errno`.
    if (err != 0) {
        if (err == ENOENT) return fail("Öffnen fehlgeschlagen: xdg-open ist nicht installiert");
        return fail("Öffnen fehlgeschlagen: " + errno_text(err));
    }
    reap(pid);
    return {};
}

Status start_program(const std::filesystem::path& program) {
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) return fail(errno_text(err));
    reap(pid);
    return {};
}

}  // namespace razad_platform
