// Items of a painting layer drawn from the last frame's triangles while their inputs stay the
// same; the rest is drawn anew into the layer's own draw list and added to the kept mesh.
#include "planer/canvas/kept_layer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <limits>
#include <span>

#include "platform/memory.h"
#include "platform/thread.h"

namespace razad_planer::painting {

namespace {
constexpr std::size_t kNone = ~std::size_t{0};
// The mesh is written anew in item order when it holds more than twice what this frame draws, or
// when this frame's items lie in more runs than this.
constexpr std::size_t kMostRuns = 1024;
// Items waiting to be drawn are drawn on several threads when they need room for this many
// vertices per thread.
constexpr std::size_t kVerticesPerPart = 250'000;

// The clip rectangle the items are drawn with: nothing is left out on the way.
constexpr float kFar = 1e7f;
const ImVec4 kEverywhere{-kFar, -kFar, kFar, kFar};

bool same_rect(const ImVec4& a, const ImVec4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

KeptLayer::KeptLayer() : mesh_(std::make_shared<razad_basis::mesh::KeptMesh>()) {}
KeptLayer::~KeptLayer() = default;

void KeptLayer::start_own(const ImDrawList& like) {
    if (!own_) own_ = std::make_unique<ImDrawList>(like._Data);
    own_->_Data = like._Data;
    own_->_ResetForNewFrame();
    own_->Flags = like.Flags;
    own_->_FringeScale = like._FringeScale;
    own_->PushClipRect({kEverywhere.x, kEverywhere.y}, {kEverywhere.z, kEverywhere.w});
    own_->PushTextureID(like._CmdHeader.TextureId);
}

void KeptLayer::begin(ImDrawList*& dl, const ItemKey& state, ImVec2 origin) {
    // A second painting of the layer in one frame is drawn apart and copied: the mesh still
    // holds what the first one drew for this frame.
    const void* context = ImGui::GetCurrentContext();
    direct_ = context == frame_context_ && ImGui::GetFrameCount() == frame_;
    target_ = &dl;
    list_ = dl;
    origin_ = origin;
    if (direct_) {
        clip_ = dl->_CmdHeader.ClipRect;
        start_own(*dl);
        dl = own_.get();
        return;
    }
    frame_context_ = context;
    frame_ = ImGui::GetFrameCount();
    items_ = reused_ = 0;
    open_ = false;
    spans_.clear();
    fresh_.clear();
    new_keys_.clear();
    new_key_ends_.clear();
    // What every vertex depends on besides the items' own inputs.
    ItemKey all = state;
    const ImDrawListSharedData* shared = dl->_Data;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    all.add(dl->_CmdHeader.ClipRect).add(dl->_CmdHeader.TextureId).add(dl->Flags).add(dl->_FringeScale);
    all.add(shared).add(shared->CircleSegmentMaxError).add(shared->TexUvWhitePixel).add(shared->TexUvLines);
    all.add(atlas).add(atlas->TexID).add(atlas->TexWidth).add(atlas->TexHeight).add(atlas->TexUvWhitePixel);
    new_state_ = all.bytes();
    valid_ = new_state_ == state_;
    changed_ = valid_ ? kNone : 0;
    clip_ = dl->_CmdHeader.ClipRect;
    texture_ = dl->_CmdHeader.TextureId;
    start_own(*dl);
    dl = own_.get();
}

ImVec4 KeptLayer::screen_clip(const ImVec4& drawn) const {
    // Items drawn with a clip rectangle of their own keep it, moved to the screen.
    if (same_rect(drawn, kEverywhere)) return clip_;
    return {std::max(clip_.x, drawn.x + origin_.x), std::max(clip_.y, drawn.y + origin_.y),
            std::min(clip_.z, drawn.z + origin_.x), std::min(clip_.w, drawn.w + origin_.y)};
}

void KeptLayer::copy_own() {
    ImDrawList& to = *list_;
    for (const ImDrawCmd& cmd : own_->CmdBuffer) {
        if (cmd.ElemCount == 0) continue;
        const ImVec4 clip = screen_clip(cmd.ClipRect);
        to.PushClipRect({clip.x, clip.y}, {clip.z, clip.w});
        to.PushTextureID(cmd.TextureId);
        // Vertices of one command stay under the draw list's index limit: they were one command.
        const ImDrawIdx* from = own_->IdxBuffer.Data + cmd.IdxOffset;
        std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max(), highest = 0;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) lowest = std::min<std::uint32_t>(lowest, from[i]), highest = std::max<std::uint32_t>(highest, from[i]);
        const int vertices = static_cast<int>(highest - lowest + 1);
        to.PrimReserve(static_cast<int>(cmd.ElemCount), vertices);
        const ImDrawIdx base = static_cast<ImDrawIdx>(to._VtxCurrentIdx);
        for (int v = 0; v < vertices; ++v) {
            const ImDrawVert& p = own_->VtxBuffer[static_cast<int>(cmd.VtxOffset + lowest) + v];
            to.PrimWriteVtx({p.pos.x + origin_.x, p.pos.y + origin_.y}, p.uv, p.col);
        }
        for (unsigned i = 0; i < cmd.ElemCount; ++i) to.PrimWriteIdx(static_cast<ImDrawIdx>(base + (from[i] - lowest)));
        to.PopTextureID();
        to.PopClipRect();
    }
}

bool KeptLayer::reuse(const ItemKey& key) {
    if (direct_) return false;
    close_item();
    const std::size_t n = items_++;
    const std::vector<unsigned char>& k = key.bytes();
    bool same = valid_ && n < kept_.size();
    if (same) {
        const std::size_t from = n ? kept_key_ends_[n - 1] : 0, to = kept_key_ends_[n];
        same = to - from == k.size() && std::equal(k.begin(), k.end(), kept_keys_.begin() + static_cast<std::ptrdiff_t>(from));
    }
    if (same) {
        ++reused_;
        spans_.push_back(kept_[n]);
    } else {
        if (changed_ == kNone) changed_ = n;
        spans_.push_back({static_cast<std::uint32_t>(own_->IdxBuffer.Size), 0,
                          static_cast<std::uint32_t>(own_->VtxBuffer.Size), 0});
        open_ = true;
    }
    fresh_.push_back(!same);
    if (changed_ != kNone) {
        new_keys_.insert(new_keys_.end(), k.begin(), k.end());
        new_key_ends_.push_back(new_keys_.size());
    }
    return same;
}

void KeptLayer::close_item() {
    if (!open_) return;
    Span& s = spans_.back();
    s.index_count = static_cast<std::uint32_t>(own_->IdxBuffer.Size) - s.first_index;
    s.vertex_count = static_cast<std::uint32_t>(own_->VtxBuffer.Size) - s.first_vertex;
    open_ = false;
}

bool KeptLayer::later(const ItemKey& key) {
    if (reuse(key)) return true;
    open_ = false;  // drawn by draw_waiting
    waiting_.push_back(items_ - 1);
    return false;
}

void KeptLayer::draw_waiting(ImDrawList* dl, const std::function<Room(std::size_t)>& room,
                             const std::function<void(std::size_t, ImDrawList*)>& draw) {
    close_item();
    const std::size_t n = waiting_.size();
    std::size_t vertices = 0;
    for (std::size_t k = 0; k < n; ++k) vertices += room(k).vertices;
    const std::size_t parts = direct_ ? 1 : razad_platform::parts_for(vertices, kVerticesPerPart);
    // One after another, as items drawn at once, unless they were written on several threads.
    if (parts == 1 || !write_waiting(parts, room, draw))
        for (std::size_t k = 0; k < n; ++k) {
            if (direct_) {
                draw(k, dl);
                continue;
            }
            Span& s = spans_[waiting_[k]];
            s.first_index = static_cast<std::uint32_t>(own_->IdxBuffer.Size);
            s.first_vertex = static_cast<std::uint32_t>(own_->VtxBuffer.Size);
            draw(k, own_.get());
            s.index_count = static_cast<std::uint32_t>(own_->IdxBuffer.Size) - s.first_index;
            s.vertex_count = static_cast<std::uint32_t>(own_->VtxBuffer.Size) - s.first_vertex;
        }
    waiting_.clear();
}

bool KeptLayer::write_waiting(std::size_t parts, const std::function<Room(std::size_t)>& room,
                              const std::function<void(std::size_t, ImDrawList*)>& draw) {
    const std::size_t n = waiting_.size();
    // Parts of about equal room, each a stretch of the waiting items: part p from item first[p].
    std::vector<std::size_t> first(parts + 1, n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) total += room(k).vertices;
    first[0] = 0;
    for (std::size_t k = 0, sum = 0, p = 1; k < n && p < parts; ++k) {
        sum += room(k).vertices;
        while (p < parts && sum * parts >= total * p) first[p++] = k + 1;
    }
    // Each part's list, set up here as the layer's own: it holds one item at a time and has room
    // for the part's largest, so that drawing on the part's thread allocates nothing.
    std::vector<std::unique_ptr<ImDrawList>> lists(parts);
    auto set_up = [&](ImDrawList& l) {
        l._ResetForNewFrame();
        l.Flags = own_->Flags;
        l._FringeScale = own_->_FringeScale;
        l.PushClipRect({kEverywhere.x, kEverywhere.y}, {kEverywhere.z, kEverywhere.w});
        l.PushTextureID(texture_);
    };
    for (std::size_t p = 0; p < parts; ++p) {
        Room most;
        for (std::size_t k = first[p]; k < first[p + 1]; ++k)
            most.vertices = std::max(most.vertices, room(k).vertices), most.indices = std::max(most.indices, room(k).indices);
        lists[p] = std::make_unique<ImDrawList>(own_->_Data);
        ImDrawList& l = *lists[p];
        set_up(l);
        l.VtxBuffer.reserve(static_cast<int>(std::min<std::size_t>(most.vertices, std::numeric_limits<int>::max())));
        l.IdxBuffer.reserve(static_cast<int>(std::min<std::size_t>(most.indices, std::numeric_limits<int>::max())));
        l.CmdBuffer.reserve(static_cast<int>(std::min<std::size_t>(4 + most.vertices / 0x8000, std::numeric_limits<int>::max())));
    }
    // Counted: the triangles of each item.
    std::vector<Span> drawn(n);
    razad_platform::run_parts(parts, [&](std::size_t p) {
        ImDrawList& l = *lists[p];
        for (std::size_t k = first[p]; k < first[p + 1]; ++k) {
            set_up(l);
            draw(k, &l);
            drawn[k].index_count = static_cast<std::uint32_t>(l.IdxBuffer.Size);
            drawn[k].vertex_count = static_cast<std::uint32_t>(l.VtxBuffer.Size);
        }
    });
    // Their places after what the mesh holds, or from its start when nothing of it serves.
    razad_basis::mesh::KeptMesh& mesh = *mesh_;
    const bool anew = reused_ == 0;
    const std::size_t vertex_base = anew ? 0 : mesh.vertices.size(), index_base = anew ? 0 : mesh.indices.size();
    std::size_t vertex_at = vertex_base, index_at = index_base;
    for (Span& s : drawn) {
        s.first_vertex = static_cast<std::uint32_t>(vertex_at), s.first_index = static_cast<std::uint32_t>(index_at);
        vertex_at += s.vertex_count, index_at += s.index_count;
    }
    if (anew) {
        // Every element up to the new ends is written: those the mesh holds are written over
        // rather than set to zero first, unless it must move to grow (then it moves empty).
        if (mesh.vertices.capacity() < vertex_at) mesh.vertices.clear();
        if (mesh.indices.capacity() < index_at) mesh.indices.clear();
        mesh.rewritten();
    }
    // Mapped in on several threads, not page by page as the new elements are set to zero.
    razad_platform::reserve_mapped(mesh.vertices, vertex_at);
    razad_platform::reserve_mapped(mesh.indices, index_at);
    mesh.vertices.resize(vertex_at);
    mesh.indices.resize(index_at);
    // Written: each item drawn again, its indices counted from the mesh's first vertex.
    std::vector<char> alike(parts, 1);
    razad_platform::run_parts(parts, [&](std::size_t p) {
        ImDrawList& l = *lists[p];
        for (std::size_t k = first[p]; k < first[p + 1]; ++k) {
            set_up(l);
            draw(k, &l);
            const Span& s = drawn[k];
            if (static_cast<std::uint32_t>(l.VtxBuffer.Size) != s.vertex_count || static_cast<std::uint32_t>(l.IdxBuffer.Size) != s.index_count) {
                alike[p] = 0;
                return;
            }
            std::copy(l.VtxBuffer.begin(), l.VtxBuffer.end(), mesh.vertices.begin() + s.first_vertex);
            for (const ImDrawCmd& cmd : l.CmdBuffer) {
                const std::uint32_t delta = s.first_vertex + cmd.VtxOffset;
                std::transform(l.IdxBuffer.Data + cmd.IdxOffset, l.IdxBuffer.Data + cmd.IdxOffset + cmd.ElemCount,
                               mesh.indices.begin() + s.first_index + cmd.IdxOffset, [delta](ImDrawIdx i) { return static_cast<std::uint32_t>(i + delta); });
            }
        }
    });
    if (std::find(alike.begin(), alike.end(), 0) != alike.end()) {  // drawn otherwise: drawn again as usual
        mesh.vertices.resize(vertex_base);
        mesh.indices.resize(index_base);
        return false;
    }
    for (std::size_t k = 0; k < n; ++k) {
        spans_[waiting_[k]] = drawn[k];
        fresh_[waiting_[k]] = false;  // in the mesh already
    }
    written_ = true;
    return true;
}

void KeptLayer::reserve(std::size_t vertices, std::size_t indices) {
    if (direct_) return;
    auto room = [](const auto& buffer, std::size_t more) {
        return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(buffer.Size) + more, std::numeric_limits<int>::max()));
    };
    own_->VtxBuffer.reserve(room(own_->VtxBuffer, vertices));
    own_->IdxBuffer.reserve(room(own_->IdxBuffer, indices));
}

void KeptLayer::end() {
    *target_ = list_;
    if (direct_) {
        copy_own();
        return;
    }
    close_item();
    razad_basis::mesh::KeptMesh& mesh = *mesh_;
    // Only a layer drawn with one clip rectangle and texture throughout is kept.
    bool plain = true;
    for (const ImDrawCmd& cmd : own_->CmdBuffer)
        plain = plain && (cmd.ElemCount == 0 || (!cmd.UserCallback && cmd.TextureId == texture_ && same_rect(cmd.ClipRect, kEverywhere)));
    if (changed_ != kNone || items_ != kept_.size()) {
        if (changed_ == kNone) changed_ = items_;
        if (reused_ == 0 && !written_) {  // nothing of the mesh serves
            mesh.vertices.clear();
            mesh.indices.clear();
            mesh.rewritten();
        }
        take_drawn();
        if (plain) {
            std::size_t live = 0;
            for (const Span& s : spans_) live += s.vertex_count;
            if (mesh.vertices.size() > 2 * live + 4096) compact();
        }
        // Keys: the unchanged ones before the first change, then this frame's.
        const std::size_t prefix = changed_ ? kept_key_ends_[changed_ - 1] : 0;
        kept_keys_.resize(prefix);
        kept_keys_.insert(kept_keys_.end(), new_keys_.begin(), new_keys_.end());
        kept_key_ends_.resize(changed_);
        for (std::size_t e : new_key_ends_) kept_key_ends_.push_back(prefix + e);
        kept_ = spans_;
        state_ = new_state_;
        make_runs(plain);
        if (plain && mesh.runs.size() > kMostRuns) {
            compact();
            make_runs(true);
        }
    }
    if (!plain) {  // nothing serves next time
        state_.clear();
        kept_.clear();
        kept_key_ends_.clear();
    }
    written_ = false;
    mesh.offset = origin_;
    if (!mesh.runs.empty()) razad_basis::mesh::add_to(list_, mesh_);
}

void KeptLayer::take_drawn() {
    razad_basis::mesh::KeptMesh& mesh = *mesh_;
    const auto vertex_base = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto index_base = static_cast<std::uint32_t>(mesh.indices.size());
    mesh.vertices.insert(mesh.vertices.end(), own_->VtxBuffer.begin(), own_->VtxBuffer.end());
    // Indices counted from the mesh's first vertex: the draw list counts them from each
    // command's vertex offset. The commands hold the draw list's indices one after another.
    razad_platform::reserve_growing(mesh.indices, index_base + static_cast<std::size_t>(own_->IdxBuffer.Size));
    const ImDrawIdx* from = own_->IdxBuffer.Data;
    stretches_.clear();
    for (const ImDrawCmd& cmd : own_->CmdBuffer) {
        if (cmd.ElemCount == 0) continue;
        const std::uint32_t delta = vertex_base + cmd.VtxOffset;
        mesh.indices.resize(index_base + cmd.IdxOffset);  // where the command starts (as it is, one after another)
        for (const ImDrawIdx i : std::span(from + cmd.IdxOffset, cmd.ElemCount)) mesh.indices.push_back(i + delta);
        stretches_.push_back({index_base + cmd.IdxOffset, index_base + cmd.IdxOffset + cmd.ElemCount, screen_clip(cmd.ClipRect), cmd.TextureId});
    }
    mesh.indices.resize(index_base + static_cast<std::size_t>(own_->IdxBuffer.Size));
    for (std::size_t i = 0; i < spans_.size(); ++i)
        if (fresh_[i]) {
            spans_[i].first_index += index_base;
            spans_[i].first_vertex += vertex_base;
        }
}

void KeptLayer::compact() {
    razad_basis::mesh::KeptMesh& mesh = *mesh_;
    spare_vertices_.clear();
    spare_indices_.clear();
    for (Span& s : spans_) {
        const auto first_vertex = static_cast<std::uint32_t>(spare_vertices_.size());
        const auto first_index = static_cast<std::uint32_t>(spare_indices_.size());
        spare_vertices_.insert(spare_vertices_.end(), mesh.vertices.begin() + s.first_vertex,
                               mesh.vertices.begin() + s.first_vertex + s.vertex_count);
        const std::uint32_t delta = first_vertex - s.first_vertex;  // wraps as unsigned, as intended
        for (std::uint32_t p = s.first_index; p < s.first_index + s.index_count; ++p)
            spare_indices_.push_back(mesh.indices[p] + delta);
        s.first_vertex = first_vertex;
        s.first_index = first_index;
    }
    mesh.vertices.swap(spare_vertices_);
    mesh.indices.swap(spare_indices_);
    mesh.rewritten();
    kept_ = spans_;
}

void KeptLayer::make_runs(bool plain) {
    razad_basis::mesh::KeptMesh& mesh = *mesh_;
    mesh.runs.clear();
    auto add = [&](std::uint32_t first_index, std::uint32_t index_count, std::uint32_t first_vertex,
                   std::uint32_t vertex_count, const ImVec4& clip, ImTextureID texture) {
        if (index_count == 0 && vertex_count == 0) return;
        if (!mesh.runs.empty()) {
            razad_basis::mesh::Run& last = mesh.runs.back();
            if (last.first_index + last.index_count == first_index &&
                last.first_vertex + last.vertex_count == first_vertex && last.texture == texture &&
                same_rect(last.clip, clip)) {
                last.index_count += index_count;
                last.vertex_count += vertex_count;
                return;
            }
        }
        mesh.runs.push_back({first_index, index_count, first_vertex, vertex_count, clip, texture});
    };
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& s = spans_[i];
        if (plain || !fresh_[i]) {
            add(s.first_index, s.index_count, s.first_vertex, s.vertex_count, clip_, texture_);
            continue;
        }
        // An item drawn anew with clip rectangles or textures of its own: a piece per command.
        std::uint32_t vertices = s.vertex_count;
        for (const Stretch& c : stretches_) {
            const std::uint32_t from = std::max(c.first, s.first_index), to = std::min(c.end, s.first_index + s.index_count);
            if (from >= to) continue;
            add(from, to - from, s.first_vertex + s.vertex_count - vertices, vertices, c.clip, c.texture);
            vertices = 0;
        }
    }
}

}  // namespace razad_planer::painting
