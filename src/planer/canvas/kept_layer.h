#pragma once
// What a layer of the plan painting drew in the last frame, item by item (a wall, a line, a
// point with its bubbles and label): an item whose drawing inputs are byte for byte those it was
// drawn with is appended from there instead of being tessellated again. Internal to the canvas.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace razad_planer::painting {

// The inputs of one item's drawing as bytes: equal bytes draw equal vertices.
class ItemKey {
public:
    void clear() { bytes_.clear(); }
    template <class T>
        requires std::is_trivially_copyable_v<T>
    ItemKey& add(const T& v) {
        return append(&v, sizeof v);
    }
    ItemKey& add(std::string_view s) {
        add(s.size());
        return append(s.data(), s.size());
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    ItemKey& append(const void* p, std::size_t n) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n);
        if (n) std::memcpy(bytes_.data() + at, p, n);
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

class KeptLayer {
public:
    // Starts the layer's frame in `dl`. Kept items serve only when the draw list's state (clip
    // rectangle, texture, flags, shared data, font atlas) and `state` (what all items share) are
    // those they were drawn with.
    void begin(ImDrawList* dl, const ItemKey& state);
    // The items in drawing order: when `key` equals the key kept for this place, the kept
    // vertices are appended; otherwise `draw` draws the item into the draw list. Everything the
    // layer draws between `begin` and `end` is drawn inside an item.
    template <class F>
    void item(const ItemKey& key, F&& draw) {
        if (!reuse(key)) draw();
    }
    // Ends the layer's frame; what was drawn anew is kept for the next.
    void end();

private:
    bool reuse(const ItemKey& key);
    void flush();  // appends the pending run of kept items
    std::size_t kept_count() const { return kept_key_ends_.size(); }

    ImDrawList* dl_ = nullptr;
    bool valid_ = false;          // the kept items may serve in this frame
    std::size_t items_ = 0;       // items of this frame so far
    std::size_t changed_ = 0;     // the first item of this frame that was not kept (items_ when none)
    std::size_t run_begin_ = 0, run_end_ = 0;  // kept items waiting to be appended
    int vtx_begin_ = 0, idx_begin_ = 0, cmd_begin_ = 0;
    // Where each item of this frame begins in the draw list.
    std::vector<int> item_vtx_, item_idx_;
    // Keys of this frame from `changed_` on.
    std::vector<unsigned char> new_keys_;
    std::vector<std::size_t> new_key_ends_;
    std::vector<unsigned char> state_, new_state_;

    // What was kept: the items' keys, vertices and indices (counted from the layer's first
    // vertex), each item's end in them.
    std::vector<unsigned char> kept_keys_;
    std::vector<std::size_t> kept_key_ends_;
    std::vector<ImDrawVert> kept_vtx_;
    std::vector<std::uint32_t> kept_idx_;
    std::vector<std::size_t> kept_vtx_ends_, kept_idx_ends_;
};

}  // namespace razad_planer::painting
