/*
 * Queues key and character events and replays them frame by frame, so that changes falling between
 * two frames stay visible.
 */
#include "app/shell/key_feed.h"

namespace veriroz_razad::app {

void KeyFeed::note(int key, bool down) {
    if (key >= 0 && key < kKeys) waiting_.push_back({key, down, 0});
}

void KeyFeed::note_char(unsigned codepoint) { waiting_.push_back({-1, false, codepoint}); }

bool KeyFeed::next_frame() {
    std::array<bool, kKeys> changed{};
    bool any_changed = false;
    chars_.clear();
    while (!waiting_.empty()) {
        // The event is removed only after it is handled; an early return leaves it first in line
        // for the next frame.
        const Event e = waiting_.front();
        if (e.key < 0) {
            if (any_changed) return true;
            chars_.push_back(e.codepoint);
        } else if (const auto k = static_cast<std::size_t>(e.key); down_[k] != e.down) {
            // A press and release noted together take two calls. A repeat matches down_ and is
            // simply dropped.
            if (changed[k]) return true;
            down_[k] = e.down;
            changed[k] = any_changed = true;
        }
        waiting_.pop_front();
    }
    return false;
}

std::vector<int> KeyFeed::keys_down() const {
    std::vector<int> keys;
    for (int key = 0; key < kKeys; ++key)
        if (down_[static_cast<std::size_t>(key)]) keys.push_back(key);
    return keys;
}

}  // namespace veriroz_razad::app
