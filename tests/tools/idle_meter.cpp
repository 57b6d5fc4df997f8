// Counts what the whole program costs while nobody touches it: idle_meter <scene> [seconds] runs the
// program's own frame loop on one screen, lets it settle, then counts the frames shown and the CPU
// time of the program (all its threads) over the given seconds (30 by default) and prints
//   <scene> <frames> <cpu seconds>
// and on the error output the frames run, shown or not.
// The loopback server and the pseudo-terminal stick run in a child process, so their work is not
// counted. Scenes: login-aus, login-welle, login-telegramm, login-signal, login-abdeckung (the login
// screen with that animation chosen), projects (logged in, the "Projekte" tab), editor (the large
// benchmark project open in "Grundriss" against a server of the current API level, edited live),
// editor-old (the same against a server without "/api/status", which checks the project out while
// it is open), live (the "Live-Messung" tab without a stick), live-stick (with a stick sending a
// telegram every second) and live-stick-still (a stick that sends nothing). A scene with a project
// is reached once the project is open and no request is in flight any more.
// Run it under Xvfb, pinned as the figures are meant: taskset -c 0,1 xvfb-run -s "-screen 0
// 1600x1000x24" idle_meter projects
#include <GLFW/glfw3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/account/handoff.h"
#include "app/shell/app.h"
#include "app/shell/program.h"
#include "app_preview.h"
#include "basis/login_anim.h"
#include "large_project.h"
#include "planer/editor/lib.h"
#include "support/images.h"
#include "support/live_server.h"
#include "support/stick.h"
#include "support/support.h"

namespace app = veriroz_razad::app;
using namespace std::chrono_literals;

namespace {

struct Scene {
    std::optional<razad_basis::login_anim::Kind> login;  // the login screen with this animation
    bool large_project = false;
    app::Tab tab = app::Tab::Projekte;
    std::optional<double> telegrams_per_second;  // a stick; 0: it sends nothing
    bool current_server = true;  // "/api/status" tells the current API level; the project is edited live
};

const std::map<std::string, Scene>& scenes() {
    using razad_basis::login_anim::Kind;
    const auto login = [](Kind kind) { return Scene{kind, false, app::Tab::Projekte, std::nullopt}; };
    const auto live = [](std::optional<double> telegrams) { return Scene{std::nullopt, false, app::Tab::LiveMessung, telegrams}; };
    static const std::map<std::string, Scene> all = {
        {"login-aus", login(Kind::Aus)},
        {"login-welle", login(Kind::Welle)},
        {"login-telegramm", login(Kind::Telegramm)},
        {"login-signal", login(Kind::Signal)},
        {"login-abdeckung", login(Kind::Abdeckung)},
        {"projects", Scene{std::nullopt, false, app::Tab::Projekte, std::nullopt}},
        {"editor", Scene{std::nullopt, true, app::Tab::Grundriss, std::nullopt}},
        {"editor-old", Scene{std::nullopt, true, app::Tab::Grundriss, std::nullopt, false}},
        {"live", live(std::nullopt)},
        {"live-stick", live(1.0)},
        {"live-stick-still", live(0.0)},
    };
    return all;
}

// What the child process tells the program: the server's address, the user's token and id, the
// project's id (or "-") and the stick's port (or "-"), one per line.
struct Peer {
    std::string base, token, user_id, project_id, stick;
};

// Runs the server (and the stick) in a child process until the program's end closes `alive`.
Peer start_peer(const Scene& scene, const razad_test::ApiServer::User& user) {
    int to_parent[2], alive[2];
    if (::pipe(to_parent) != 0 || ::pipe(alive) != 0) std::exit(1);
    if (::fork() == 0) {
        ::close(to_parent[0]);
        ::close(alive[1]);
        razad_test::ApiServer server;
        razad_test::LiveServer relay;
        if (scene.current_server) {
            server.set_status(nlohmann::json{{"version", "2.5.0"}, {"api_version", 24}});
            server.attach_live(&relay);
        }
        const std::string id = server.add_user(user);
        std::string project = "-";
        if (scene.large_project) {
            const razad_shared::model::Project p = razad_bench::large_project(2000, 5000);
            project = server.add_project(nlohmann::json::parse(razad_shared::json::compact(p)));
            const std::string plan = razad_test::png_file(razad_test::gradient(2000, 1400));
            for (const auto& floor : p.floors) server.set_plan(project, floor.id, plan);
            relay.set_welcome(razad_shared::live::LiveState{p.walls, p.points, p.zones, p.floors, p.devices, p.updated_at},
                              {});
        }
        std::optional<razad_test::PtyStick> stick;
        if (scene.telegrams_per_second) stick.emplace();
        std::ostringstream out;
        out << server.base() << '\n' << server.token_for(user.username) << '\n' << id << '\n' << project << '\n'
            << (stick ? stick->path() : std::string("-")) << '\n';
        const std::string text = out.str();
        if (::write(to_parent[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
        ::close(to_parent[1]);
        std::atomic<bool> done = false;
        std::thread sender;
        if (stick && *scene.telegrams_per_second > 0) {
            const auto period = std::chrono::duration<double>(1.0 / *scene.telegrams_per_second);
            sender = std::thread([&] {
                for (std::uint8_t n = 0; !done; ++n) {
                    stick->send(razad_test::erp1_frame(0xA5, {0x00, 0x00, static_cast<std::uint8_t>(0x60 + n % 16), 0x08},
                                                       0x0193C4D1, 0x00, 64));
                    std::this_thread::sleep_for(period);
                }
            });
        }
        char c;
        while (::read(alive[0], &c, 1) > 0) {
        }
        done = true;
        if (sender.joinable()) sender.join();
        if (std::getenv("IDLE_METER_SEEN"))
            for (const auto& seen : server.seen()) std::fprintf(stderr, "seen %s %s\n", seen.method.c_str(), seen.path.c_str());
        ::_exit(0);
    }
    ::close(to_parent[1]);
    ::close(alive[0]);  // alive[1] stays open until the program ends
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(to_parent[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(to_parent[0]);
    std::istringstream in(text);
    Peer peer;
    std::getline(in, peer.base);
    std::getline(in, peer.token);
    std::getline(in, peer.user_id);
    std::getline(in, peer.project_id);
    std::getline(in, peer.stick);
    if (peer.base.empty()) std::exit(1);
    return peer;
}

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !scenes().contains(argv[1])) {
        std::fprintf(stderr, "idle_meter <scene> [seconds]; scenes:");
        for (const auto& [name, scene] : scenes()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::string name = argv[1];
    const Scene& scene = scenes().at(name);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30.0;

    const auto user = razad_preview::preview_technician();
    const Peer peer = start_peer(scene, user);

    razad_test::TempDir dir;
    ::setenv("APPDATA", dir.path().c_str(), 1);
    ::setenv("LOCALAPPDATA", dir.path().c_str(), 1);
    nlohmann::json settings = {{"server_url", peer.base}};
    if (peer.stick != "-") settings["usb_fixed_port"] = peer.stick;
    std::filesystem::create_directories(dir.path() / "VeRiroz Razad");
    std::ofstream(dir.path() / "VeRiroz Razad" / "settings.json") << settings.dump();
    razad_basis::login_anim::save_kind(scene.login.value_or(razad_basis::login_anim::Kind::Welle));
    if (!scene.login)
        (void)veriroz_razad::handoff::write(razad_preview::preview_session(peer.base, peer.token, peer.user_id, user));

    // The scene is reached once its screen shows what it is for; the count starts a few seconds later.
    std::atomic<bool> ready = false;
    std::atomic<long> frames = 0;
    std::atomic<long> run = 0;
    GLFWwindow* window = nullptr;
    std::thread meter;
    app::ProgramHooks hooks;
    hooks.started = [&](app::RazadApp&) { window = glfwGetCurrentContext(); };
    hooks.shown = [&](app::RazadApp&) { ++frames; };
    hooks.ended = [&](app::RazadApp& razad) {
        ++run;
        if (ready) return;
        if (!scene.login) {
            if (!razad.session) return;
            if (scene.large_project) {
                if (razad.editor.project_id != peer.project_id) {
                    if (razad.projects.empty()) return;
                    razad.select_now(peer.project_id);
                    razad.sync_editor();
                }
                if (razad.editor.project_id != peer.project_id || razad.editor.floors.empty()) return;
            }
            if (razad.tab != scene.tab) {
                razad.tab = scene.tab;
                razad.repaint().wake();
                return;
            }
            // Opening is over once no request is in flight and, against a current server, the
            // project's live session has begun.
            if (razad.requests_in_flight != 0 || !razad.jobs.empty()) return;
            if (scene.large_project && scene.current_server && !razad.live_welcomed) return;
        }
        ready = true;
        meter = std::thread([&, window = window] {
            std::this_thread::sleep_for(5s);
            const long f0 = frames, r0 = run;
            const double c0 = cpu_seconds();
            std::fprintf(stderr, "idle_meter: counting from now on\n");
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const long f1 = frames, r1 = run;
            const double c1 = cpu_seconds();
            std::printf("%s %ld %.2f\n", name.c_str(), f1 - f0, c1 - c0);
            std::fprintf(stderr, "idle_meter: %ld frames run\n", r1 - r0);
            std::fflush(stdout);
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            glfwPostEmptyEvent();
        });
    };
    const int code = app::run_program(hooks);
    if (meter.joinable()) meter.join();
    return code;
}
