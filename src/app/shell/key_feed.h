#pragma once
// The keyboard as the GUI sees it. The GUI reads only which keys are down when a frame starts, so
// a key pressed and released between two frames (a quick tap, or keys that another program types)
// would never reach it. The feed takes the window system's key and character events as they come
// and hands them on in their order, one change of a key per frame: the press shows in one frame,
// the release in a later one, and a character typed after a key changed waits for the next frame
// (a text field takes a frame's characters before its keys).
#include <array>
#include <cstddef>
#include <deque>
#include <vector>

namespace veriroz_razad::app {

class KeyFeed {
public:
    // The size of the GUI's key table; keys outside it are not passed on.
    static constexpr int kKeys = 512;

    // The window system's events: `key` went down (a repeat counts as down) or up; a character
    // was typed.
    void note(int key, bool down);
    void note_char(unsigned codepoint);
    // Takes the noted events for the next frame, in order, up to a second change of a key already
    // changed in it or a character after a change of a key: that one and every later one wait for
    // the frame after. True when some wait.
    bool next_frame();

    // Whether `key` is down in the frame that `next_frame` prepared.
    bool down(int key) const { return key >= 0 && key < kKeys && down_[static_cast<std::size_t>(key)]; }
    // The keys down in that frame, in ascending order.
    std::vector<int> keys_down() const;
    // The characters typed in that frame.
    const std::vector<unsigned>& chars() const { return chars_; }

private:
    struct Event {
        int key;  // -1: a character
        bool down;
        unsigned codepoint;
    };
    std::deque<Event> waiting_;
    std::array<bool, kKeys> down_{};
    std::vector<unsigned> chars_;
};

}  // namespace veriroz_razad::app
