#include "app/shell/key_feed.h"

namespace veriroz_razad::app {

void KeyFeed::note(int key, bool down) {
    if (key >= 0 && key < kKeys) waiting_.emplace_back(key, down);
}

bool KeyFeed::next_frame() {
    std::array<bool, kKeys> changed{};
    while (!waiting_.empty()) {
        const auto [key, down] = waiting_.front();
        const auto k = static_cast<std::size_t>(key);
        if (down_[k] != down) {
            if (changed[k]) return true;
            down_[k] = down;
            changed[k] = true;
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
