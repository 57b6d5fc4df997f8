#pragma once
// The keyboard as the GUI sees it. The GUI reads only which keys are down when a frame starts, so
// a key pressed and released between two frames (a quick tap, or keys that another program types)
// would never reach it. The feed takes the window system's key events as they come and hands them
// on one change of a key per frame: the press shows in one frame, the release in a later one.
#include <array>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace veriroz_razad::app {

class KeyFeed {
public:
    // The size of the GUI's key table; keys outside it are not passed on.
    static constexpr int kKeys = 512;

    // The window system's event: `key` went down (a repeat counts as down) or up.
    void note(int key, bool down);
    // Takes the noted changes for the next frame, in order, up to a second change of a key already
    // changed in it: that one and every later one wait for the frame after. True when some wait.
    bool next_frame();

    // Whether `key` is down in the frame that `next_frame` prepared.
    bool down(int key) const { return key >= 0 && key < kKeys && down_[static_cast<std::size_t>(key)]; }
    // The keys down in that frame, in ascending order.
    std::vector<int> keys_down() const;

private:
    std::deque<std::pair<int, bool>> waiting_;
    std::array<bool, kKeys> down_{};
};

}  // namespace veriroz_razad::app
