// Items of a painting layer appended from the last frame's vertices while their inputs stay the
// same; the rest is drawn anew and kept in their place.
#include "planer/canvas/kept_layer.h"

#include <imgui_internal.h>

#include <algorithm>

namespace razad_planer::painting {

namespace {
constexpr std::size_t kNone = ~std::size_t{0};
}  // namespace

void KeptLayer::begin(ImDrawList* dl, const ItemKey& state) {
    dl_ = dl;
    items_ = 0;
    run_begin_ = run_end_ = 0;
    item_vtx_.clear();
    item_idx_.clear();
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
    vtx_begin_ = dl->VtxBuffer.Size;
    idx_begin_ = dl->IdxBuffer.Size;
    cmd_begin_ = dl->CmdBuffer.Size - 1;
}

bool KeptLayer::reuse(const ItemKey& key) {
    const std::size_t n = items_++;
    const std::vector<unsigned char>& k = key.bytes();
    bool same = valid_ && n < kept_count();
    if (same) {
        const std::size_t from = n ? kept_key_ends_[n - 1] : 0, to = kept_key_ends_[n];
        same = to - from == k.size() && std::equal(k.begin(), k.end(), kept_keys_.begin() + static_cast<std::ptrdiff_t>(from));
    }
    if (same) {
        if (run_begin_ == run_end_) run_begin_ = n;
        run_end_ = n + 1;
    } else {
        flush();
        if (changed_ == kNone) changed_ = n;
        item_vtx_.push_back(dl_->VtxBuffer.Size);
        item_idx_.push_back(dl_->IdxBuffer.Size);
    }
    if (changed_ != kNone) {
        new_keys_.insert(new_keys_.end(), k.begin(), k.end());
        new_key_ends_.push_back(new_keys_.size());
    }
    return same;
}

void KeptLayer::flush() {
    ImDrawList* dl = dl_;
    auto vtx_at = [&](std::size_t i) { return i ? kept_vtx_ends_[i - 1] : 0; };
    auto idx_at = [&](std::size_t i) { return i ? kept_idx_ends_[i - 1] : 0; };
    // With 16-bit indices a draw command reaches 65,536 vertices: a run that would pass that is
    // split between items, where the draw list starts a new command as it does for any item.
    const bool split = sizeof(ImDrawIdx) == 2 && (dl->Flags & ImDrawListFlags_AllowVtxOffset);
    std::size_t a = run_begin_;
    while (a < run_end_) {
        std::size_t c = a + 1;
        if (split)
            while (c < run_end_ && dl->_VtxCurrentIdx + (vtx_at(c + 1) - vtx_at(a)) <= 0xFFFF) ++c;
        else
            c = run_end_;
        const std::size_t v0 = vtx_at(a), nv = vtx_at(c) - v0, i0 = idx_at(a), ni = idx_at(c) - i0;
        for (std::size_t i = a; i < c; ++i) {
            item_vtx_.push_back(dl->VtxBuffer.Size + static_cast<int>(vtx_at(i) - v0));
            item_idx_.push_back(dl->IdxBuffer.Size + static_cast<int>(idx_at(i) - i0));
        }
        dl->PrimReserve(static_cast<int>(ni), static_cast<int>(nv));
        std::memcpy(dl->_VtxWritePtr, kept_vtx_.data() + v0, nv * sizeof(ImDrawVert));
        const std::uint32_t delta = dl->_VtxCurrentIdx - static_cast<std::uint32_t>(v0);
        const std::uint32_t* from = kept_idx_.data() + i0;
        ImDrawIdx* to = dl->_IdxWritePtr;
        for (std::size_t j = 0; j < ni; ++j) to[j] = static_cast<ImDrawIdx>(from[j] + delta);
        dl->_VtxWritePtr += nv;
        dl->_IdxWritePtr += ni;
        dl->_VtxCurrentIdx += static_cast<unsigned int>(nv);
        a = c;
    }
    run_begin_ = run_end_ = 0;
}

void KeptLayer::end() {
    flush();
    if (changed_ == kNone && items_ == kept_count()) return;  // everything was kept
    if (changed_ == kNone) changed_ = items_;
    ImDrawList* dl = dl_;
    state_ = new_state_;
    // Keep only a layer drawn with one clip rectangle and texture throughout.
    const ImDrawCmd& first = dl->CmdBuffer[cmd_begin_];
    bool plain = true;
    for (int c = cmd_begin_; c < dl->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl->CmdBuffer[c];
        plain = plain && !cmd.UserCallback && cmd.TextureId == first.TextureId &&
                std::memcmp(&cmd.ClipRect, &first.ClipRect, sizeof cmd.ClipRect) == 0;
    }
    if (!plain) {
        state_.clear();  // nothing serves next time
        kept_key_ends_.clear();
        return;
    }
    // Keys: the unchanged ones before the first change, then this frame's.
    const std::size_t prefix = changed_ ? kept_key_ends_[changed_ - 1] : 0;
    kept_keys_.resize(prefix);
    kept_keys_.insert(kept_keys_.end(), new_keys_.begin(), new_keys_.end());
    kept_key_ends_.resize(changed_);
    for (std::size_t e : new_key_ends_) kept_key_ends_.push_back(prefix + e);
    // Vertices, and indices counted from the layer's first vertex. The items before the first
    // change were appended from what is kept, so only the rest is taken from the draw list.
    const std::size_t vtx_kept = changed_ ? kept_vtx_ends_[changed_ - 1] : 0;
    const std::size_t idx_kept = changed_ ? kept_idx_ends_[changed_ - 1] : 0;
    const int vtx_end = dl->VtxBuffer.Size, idx_end = dl->IdxBuffer.Size;
    const int idx_from = idx_begin_ + static_cast<int>(idx_kept);
    kept_vtx_.resize(vtx_kept);
    kept_vtx_.insert(kept_vtx_.end(), dl->VtxBuffer.Data + vtx_begin_ + static_cast<int>(vtx_kept),
                     dl->VtxBuffer.Data + vtx_end);
    kept_idx_.resize(static_cast<std::size_t>(idx_end - idx_begin_));
    for (int c = cmd_begin_; c < dl->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl->CmdBuffer[c];
        const int from = std::max(static_cast<int>(cmd.IdxOffset), idx_from);
        const int to = std::min(static_cast<int>(cmd.IdxOffset + cmd.ElemCount), idx_end);
        for (int p = from; p < to; ++p)
            kept_idx_[static_cast<std::size_t>(p - idx_begin_)] =
                cmd.VtxOffset + dl->IdxBuffer[p] - static_cast<std::uint32_t>(vtx_begin_);
    }
    kept_vtx_ends_.resize(items_);
    kept_idx_ends_.resize(items_);
    for (std::size_t i = changed_; i < items_; ++i) {
        kept_vtx_ends_[i] = static_cast<std::size_t>((i + 1 < items_ ? item_vtx_[i + 1] : vtx_end) - vtx_begin_);
        kept_idx_ends_[i] = static_cast<std::size_t>((i + 1 < items_ ? item_idx_[i + 1] : idx_end) - idx_begin_);
    }
}

}  // namespace razad_planer::painting
