#include "basis/picture_print.h"

#include <cstring>
#include <type_traits>

#include "basis/kept_mesh.h"
#include "basis/texture.h"

namespace razad_basis::picture_print {

namespace {

// Mixes bytes eight at a time: a few milliseconds for the largest plans, against the hundreds a
// software renderer takes to draw them.
class Mix {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            word(w);
        }
        std::uint64_t rest = 0;
        if (i < size) std::memcpy(&rest, p + i, size - i);  // an empty list may have no buffer
        word(rest ^ (static_cast<std::uint64_t>(size) << 56));
    }
    template <class T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    std::uint64_t result() const { return h_ ^ (h_ >> 31); }

private:
    void word(std::uint64_t w) {
        h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
        h_ ^= h_ >> 29;
    }
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

}  // namespace

std::uint64_t of(const ImDrawData& data) {
    Mix mix;
    mix.value(texture::uploads());
    mix.value(data.DisplayPos);
    mix.value(data.DisplaySize);
    mix.value(data.FramebufferScale);
    mix.value(data.CmdListsCount);
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        mix.bytes(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        mix.bytes(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            mix.value(cmd.ClipRect);
            mix.value(cmd.TextureId);
            mix.value(cmd.VtxOffset);
            mix.value(cmd.IdxOffset);
            mix.value(cmd.ElemCount);
            mix.value(cmd.UserCallback);
            if (const mesh::KeptMesh* kept = mesh::of(cmd)) {
                mix.value(kept->serial());
                mix.value(kept->revision());
                mix.value(kept->vertices.size());
                mix.value(kept->indices.size());
                mix.value(kept->offset);
                mix.bytes(kept->runs.data(), kept->runs.size() * sizeof(mesh::Run));
            } else {
                mix.value(cmd.UserCallbackData);
            }
        }
    }
    return mix.result();
}

}  // namespace razad_basis::picture_print
