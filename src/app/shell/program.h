#pragma once
// The program: opens the window where it was left, builds the application and runs its frames
// until the window is closed.
#include <functional>

namespace veriroz_razad::app {

class RazadApp;

// What a tool that runs the whole program may add; the program itself passes none.
struct ProgramHooks {
    // Once the application is built, before its first frame (its window's context is current).
    std::function<void(RazadApp&)> started;
    // After every frame that was shown.
    std::function<void(RazadApp&)> shown;
    // After every frame, shown or not.
    std::function<void(RazadApp&)> ended;
};

// Runs the program until its window is closed; the exit code of the program.
int run_program(const ProgramHooks& hooks = {});

}  // namespace veriroz_razad::app
