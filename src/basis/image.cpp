#include "basis/image.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace razad_basis::image {

using razad_platform::fail;

namespace {

constexpr std::string_view kUnreadable = "Bild nicht lesbar: ";

razad_platform::Error unreadable(std::string_view cause) {
    return fail(std::string(kUnreadable) + std::string(cause));
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// The declared size against the caps; the message when it is refused.
std::optional<std::string> refuse_size(std::uint64_t w, std::uint64_t h, const Caps& caps) {
    if (w == 0 || h == 0) return "das Bild hat keine Pixel";
    if (w > UINT32_MAX || h > UINT32_MAX || w * h > caps.max_pixels)
        return std::to_string(w) + " × " + std::to_string(h) + " Pixel sind mehr als die erlaubten " +
               std::to_string(caps.max_pixels / 1'000'000) + " Millionen";
    return std::nullopt;
}

RgbaImage blank(std::uint32_t w, std::uint32_t h) {
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels.resize(std::size_t{w} * h * 4);
    return image;
}

// --- PNG ------------------------------------------------------------------------------------

Result<RgbaImage> decode_png(std::string_view bytes, const Caps& caps) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return unreadable(png.message);
    auto cleanup = std::unique_ptr<png_image, void (*)(png_image*)>(&png, png_image_free);
    if (auto refused = refuse_size(png.width, png.height, caps)) return unreadable(*refused);
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image = blank(png.width, png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return unreadable(png.message);
    return image;
}

struct PngSink {
    std::string* out;
    bool failed;
};

void png_sink_write(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->append(reinterpret_cast<const char*>(data), n);
    } catch (...) {
        sink->failed = true;
    }
    if (sink->failed) png_error(png, "zu wenig Speicher");
}

void png_sink_flush(png_structp) {}

void png_fail(png_structp png, png_const_charp text) {
    auto* message = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(message, 200, "%s", text ? text : "unbekannter Fehler");
    std::longjmp(png_jmpbuf(png), 1);
}

void png_warn(png_structp, png_const_charp) {}

// Only plain values live in this frame, so the error jump skips no destructor.
bool write_png_rows(const RgbaImage& image, PngSink* sink, char* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, png_fail, png_warn);
    if (!png) {
        std::snprintf(message, 200, "PNG-Kodierer nicht verfügbar");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message, 200, "zu wenig Speicher");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, png_sink_write, png_sink_flush);
    // Plans are mostly white with thin lines: the "up" filter and the fastest level keep them
    // small and encode several times faster than the defaults.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const std::size_t stride = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + y * stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- JPEG -----------------------------------------------------------------------------------

struct TjHandle {
    tjhandle h = tjInitDecompress();
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

// `box`: decode at the smallest scale whose picture still covers the fit of the image into it.
Result<RgbaImage> decode_jpeg(std::string_view bytes, const Caps& caps, std::optional<Size> box) {
    TjHandle tj;
    if (!tj.h) return unreadable(tjGetErrorStr2(nullptr));
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(bytes.size()), &w, &h, &subsamp, &colorspace) != 0)
        return unreadable(tjGetErrorStr2(tj.h));
    if (auto refused = refuse_size(static_cast<std::uint64_t>(std::max(w, 0)), static_cast<std::uint64_t>(std::max(h, 0)),
                                   caps))
        return unreadable(*refused);
    int sw = w, sh = h;
    if (box) {
        const Size fit = fit_size(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), box->width, box->height);
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i) {
            const int fw = TJSCALED(w, factors[i]), fh = TJSCALED(h, factors[i]);
            if (fw <= w && fh <= h && fw >= static_cast<int>(fit.width) && fh >= static_cast<int>(fit.height) &&
                fw < sw) {
                sw = fw;
                sh = fh;
            }
        }
    }
    RgbaImage image = blank(static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh));
    // A warning (such as a truncated file) stops the decoder: a damaged plan is refused.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(bytes.size()), image.pixels.data(), sw, sw * 4, sh,
                      TJPF_RGBA, TJFLAG_STOPONWARNING | TJFLAG_FASTDCT) != 0)
        return unreadable(tjGetErrorStr2(tj.h));
    return image;
}

// --- WebP -----------------------------------------------------------------------------------

Result<RgbaImage> decode_webp(std::string_view bytes, const Caps& caps) {
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK)
        return unreadable("ungültige WebP-Daten");
    if (features.has_animation) return unreadable("animierte WebP-Bilder werden nicht unterstützt");
    if (auto refused = refuse_size(static_cast<std::uint64_t>(std::max(features.width, 0)),
                                   static_cast<std::uint64_t>(std::max(features.height, 0)), caps))
        return unreadable(*refused);
    RgbaImage image = blank(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height));
    if (!WebPDecodeRGBAInto(data, bytes.size(), image.pixels.data(), image.pixels.size(), features.width * 4))
        return unreadable("WebP-Daten beschädigt oder unvollständig");
    return image;
}

Result<RgbaImage> decode_any(std::string_view bytes, const Caps& caps, std::optional<Size> box) {
    if (bytes.size() > caps.max_bytes)
        return unreadable("die Datei ist grösser als " + megabytes(caps.max_bytes));
    const auto format = detect(bytes);
    if (!format) return unreadable("kein PNG-, JPEG- oder WebP-Bild");
    switch (*format) {
        case Format::Png: return decode_png(bytes, caps);
        case Format::Jpeg: return decode_jpeg(bytes, caps, box);
        case Format::Webp: return decode_webp(bytes, caps);
    }
    return unreadable("unbekanntes Format");
}

// --- Resampling -----------------------------------------------------------------------------

// For every target index along one axis: the first source index and the weights of the source
// pixels it covers (the overlap of the intervals, normalised to a sum of 1).
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> offset;  // into `weight`, one more entry than targets
    std::vector<float> weight;
};

Taps taps(std::uint32_t src, std::uint32_t dst) {
    Taps t;
    t.first.resize(dst);
    t.offset.resize(dst + 1);
    const double scale = static_cast<double>(src) / dst;
    for (std::uint32_t i = 0; i < dst; ++i) {
        const double lo = i * scale, hi = std::min<double>(src, (i + 1) * scale);
        auto a = static_cast<std::uint32_t>(lo);
        a = std::min(a, src - 1);
        t.first[i] = a;
        t.offset[i] = static_cast<std::uint32_t>(t.weight.size());
        const std::size_t begin = t.weight.size();
        double sum = 0;
        for (std::uint32_t s = a; s < src && s < hi; ++s) {
            const double overlap = std::min<double>(s + 1, hi) - std::max<double>(s, lo);
            if (overlap <= 0 && s > a) break;
            t.weight.push_back(static_cast<float>(std::max(overlap, 0.0)));
            sum += std::max(overlap, 0.0);
        }
        if (t.weight.size() == begin || sum <= 0) {
            t.weight.resize(begin);
            t.weight.push_back(1.0f);
            sum = 1;
        }
        for (std::size_t k = begin; k < t.weight.size(); ++k) t.weight[k] = static_cast<float>(t.weight[k] / sum);
    }
    t.offset[dst] = static_cast<std::uint32_t>(t.weight.size());
    return t;
}

}  // namespace

std::optional<Format> detect(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (b.size() >= 3 && b.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) return Format::Jpeg;
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return Format::Webp;
    return std::nullopt;
}

Result<RgbaImage> decode(std::string_view bytes, const Caps& caps) { return decode_any(bytes, caps, std::nullopt); }

Result<RgbaImage> decode_into(std::string_view bytes, std::uint32_t width, std::uint32_t height, const Caps& caps) {
    auto image = decode_any(bytes, caps, Size{width, height});
    if (!image) return image;
    return fit_into(std::move(image).value(), width, height);
}

Size fit_size(std::uint32_t w, std::uint32_t h, std::uint32_t box_w, std::uint32_t box_h) {
    if (w <= box_w && h <= box_h) return {w, h};
    const double scale = std::min(static_cast<double>(box_w) / w, static_cast<double>(box_h) / h);
    auto side = [scale](std::uint32_t n, std::uint32_t limit) {
        const double v = std::round(n * scale);
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::max(v, 1.0)), 1, std::max<std::uint32_t>(limit, 1));
    };
    return {side(w, std::min(w, box_w)), side(h, std::min(h, box_h))};
}

RgbaImage resize(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    RgbaImage out = blank(width, height);
    if (image.empty() || image.pixels.size() < std::size_t{image.width} * image.height * 4) return out;
    if (width == image.width && height == image.height) return image;
    const Taps tx = taps(image.width, width), ty = taps(image.height, height);
    const std::size_t src_stride = std::size_t{image.width} * 4;
    std::vector<float> row(src_stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Vertical: the weighted sum of the source rows this target row covers.
        std::fill(row.begin(), row.end(), 0.0f);
        for (std::uint32_t k = ty.offset[y], sy = ty.first[y]; k < ty.offset[y + 1]; ++k, ++sy) {
            const float wy = ty.weight[k];
            const std::uint8_t* src = image.pixels.data() + sy * src_stride;
            for (std::size_t i = 0; i < src_stride; ++i) row[i] += src[i] * wy;
        }
        // Horizontal: the weighted sum of the covered columns of that row.
        std::uint8_t* dst = out.pixels.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const float* src = row.data() + std::size_t{tx.first[x]} * 4;
            for (std::uint32_t k = tx.offset[x]; k < tx.offset[x + 1]; ++k, src += 4) {
                const float wx = tx.weight[k];
                for (int c = 0; c < 4; ++c) acc[c] += src[c] * wx;
            }
            for (int c = 0; c < 4; ++c) dst[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

RgbaImage fit_into(RgbaImage image, std::uint32_t width, std::uint32_t height) {
    const Size fit = fit_size(image.width, image.height, width, height);
    if (fit.width == image.width && fit.height == image.height) return image;
    return resize(image, fit.width, fit.height);
}

Result<std::string> encode_png(const RgbaImage& image) {
    if (image.empty()) return fail("PNG nicht erstellbar: das Bild hat keine Pixel");
    if (image.pixels.size() < std::size_t{image.width} * image.height * 4)
        return fail("PNG nicht erstellbar: zu wenige Bilddaten");
    std::string out;
    out.reserve(image.pixels.size() / 8 + 1024);
    PngSink sink{&out, false};
    char message[200] = {};
    if (!write_png_rows(image, &sink, message)) return fail(std::string("PNG nicht erstellbar: ") + message);
    return out;
}

}  // namespace razad_basis::image
