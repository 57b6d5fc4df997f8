#pragma once
// What a layer of the plan painting drew in the last frames, item by item (a wall, a line, a
// point with its bubbles and label), kept in a mesh outside the draw list: an item whose drawing
// inputs are byte for byte those it was drawn with is drawn from there again, neither tessellated
// nor copied; the items drawn anew are added to the mesh. Internal to the canvas.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "basis/kept_mesh.h"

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
    KeptLayer();
    ~KeptLayer();
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

    // Starts the layer's frame: `dl` points to the layer's own draw list until `end`, which puts
    // the layer into the draw list it pointed to. Kept items serve only when that draw list's state
    // (clip rectangle, texture, flags, shared data, font atlas) and `state` (what all items share)
    // are those they were drawn with. The items are drawn in coordinates relative to `origin`, the
    // screen point where the layer's (0, 0) shows: a layer that only moves keeps all its items.
    // Nothing is left out of an item's drawing for lying outside the clip rectangle, so that
    // what an item draws does not depend on where it shows; the clip rectangle clips on screen.
    void begin(ImDrawList*& dl, const ItemKey& state, ImVec2 origin);
    // The items in drawing order: when `key` equals the key kept for this place, the kept
    // triangles serve; otherwise `draw` draws the item. Everything the layer draws between
    // `begin` and `end` is drawn inside an item.
    template <class F>
    void item(const ItemKey& key, F&& draw) {
        if (!reuse(key)) draw();
    }
    // An item that draws nothing (something outside the picture), holding its place in the order
    // so that the items after it are found kept as the picture moves.
    void blank() { item(ItemKey{}, [] {}); }
    // Items whose drawing waits until all items of the frame are known: `later` is `item` for such
    // an item, true when the kept triangles serve, else the item waits. `draw_waiting`, the last
    // thing before `end`, draws the waiting items in order: `draw(k, list)` draws the k-th of them
    // into `list` (set up as `dl`, the layer's draw list) and needs room for at most `room(k)`
    // vertices and indices. When many wait, they are drawn on several threads, each item into a
    // small list of its thread: once to count its triangles, once more to write them into the
    // mesh where they belong, so `draw` must draw the same each time and touch nothing shared.
    struct Room {
        std::size_t vertices = 0, indices = 0;
    };
    bool later(const ItemKey& key);
    void draw_waiting(ImDrawList* dl, const std::function<Room(std::size_t)>& room,
                      const std::function<void(std::size_t, ImDrawList*)>& draw);
    // Makes room for `vertices` and `indices` more drawn anew in this frame, before many items
    // are drawn: the layer's draw list is not moved again and again as it grows.
    void reserve(std::size_t vertices, std::size_t indices);
    // Ends the layer's frame and adds it to the draw list.
    void end();

private:
    struct Span {  // an item's triangles in the mesh (drawn anew: in the layer's draw list)
        std::uint32_t first_index, index_count, first_vertex, vertex_count;
    };
    bool reuse(const ItemKey& key);
    void close_item();  // the item drawn anew before ends here
    void take_drawn();  // adds the items drawn anew to the mesh
    // Draws the waiting items on `parts` threads straight into the mesh; false when an item drew
    // otherwise the second time, and nothing was written.
    bool write_waiting(std::size_t parts, const std::function<Room(std::size_t)>& room,
                       const std::function<void(std::size_t, ImDrawList*)>& draw);
    void compact();     // the mesh holds only this frame's items, in order
    void make_runs(bool plain);  // what the mesh's command draws
    void start_own(const ImDrawList& like);  // the layer's own draw list, empty, set up as `like`
    void copy_own();  // the own draw list's triangles into the draw list, moved to the screen
    ImVec4 screen_clip(const ImVec4& drawn) const;  // where a clip rectangle of the items clips

    ImDrawList** target_ = nullptr;
    ImDrawList* list_ = nullptr;    // the draw list the layer goes into
    std::unique_ptr<ImDrawList> own_;  // where the items drawn anew are drawn
    const void* frame_context_ = nullptr;
    int frame_ = -1;
    ImVec2 origin_{0, 0};
    // The layer was already painted in this frame: its items are drawn into `own_` and copied,
    // moved to the screen, into the draw list, and nothing is kept.
    bool direct_ = false;
    bool valid_ = false;   // the kept items may serve in this frame
    bool open_ = false;    // an item drawn anew is open
    std::size_t items_ = 0;
    std::size_t reused_ = 0;  // items of this frame drawn from the mesh
    std::size_t changed_ = 0;  // the first item of this frame that was not kept (items_ when none)
    ImVec4 clip_{};
    ImTextureID texture_ = nullptr;

    // This frame: where each item's triangles are, in the mesh or (drawn anew) in `own_`.
    std::vector<Span> spans_;
    std::vector<bool> fresh_;  // drawn anew into `own_`
    std::vector<std::size_t> waiting_;  // the items waiting to be drawn
    bool written_ = false;  // items drawn anew were written into the mesh straight
    // The commands of the layer's own draw list, as stretches of the mesh's indices.
    struct Stretch {
        std::uint32_t first, end;
        ImVec4 clip;
        ImTextureID texture;
    };
    std::vector<Stretch> stretches_;
    // Keys of this frame from `changed_` on.
    std::vector<unsigned char> new_keys_;
    std::vector<std::size_t> new_key_ends_;
    std::vector<unsigned char> state_, new_state_;

    // What is kept: the items' keys, each item's end in them, and its triangles in the mesh.
    std::vector<unsigned char> kept_keys_;
    std::vector<std::size_t> kept_key_ends_;
    std::vector<Span> kept_;
    std::shared_ptr<razad_basis::mesh::KeptMesh> mesh_;
    std::vector<ImDrawVert> spare_vertices_;
    std::vector<std::uint32_t> spare_indices_;
};

}  // namespace razad_planer::painting
