#include "basis/image.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basis/deflate.h"
#include "platform/thread.h"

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

// PNG writing: the rows get the "up" filter (plans are mostly white with thin lines, so most
// filtered bytes are zero), are filtered straight into the deflate writer's window and are
// compressed in horizontal bands on several threads; each band ends on a byte boundary, so the
// bands join into one zlib stream, as parallel gzip does.
void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void png_chunk(std::string& out, const char* type, const char* data, std::size_t size) {
    put_be32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data, size);
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(size + 4))));
}

struct Band {
    std::string data;
    std::uint32_t adler = 1;
    std::uint64_t length = 0;  // filtered bytes
    bool ok = false;
};

void deflate_band(const RgbaImage& image, std::uint32_t y0, std::uint32_t y1, bool last, Band& band) {
    try {
        const std::size_t stride = std::size_t{image.width} * 4;
        // Room for a quarter of the filtered bytes at once (plans shrink to about a tenth): the
        // output does not move while it grows, and pages never written cost nothing.
        band.data.reserve(band.data.size() + (stride + 1) * (y1 - y0) / 4 + 4096);
        deflate::Writer writer(band.data);
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint8_t* __restrict row = image.pixels.data() + y * stride;
            std::uint8_t* __restrict line = writer.reserve(stride + 1);
            line[0] = 2;  // up
            if (y == 0) {
                std::memcpy(line + 1, row, stride);
            } else {
                const std::uint8_t* __restrict above = row - stride;  // the row above: only where there is one
                for (std::size_t i = 0; i < stride; ++i) line[i + 1] = static_cast<std::uint8_t>(row[i] - above[i]);
            }
            band.adler = deflate::adler32(band.adler, line, stride + 1);
            writer.commit(stride + 1);
        }
        writer.finish(last);
        band.length = static_cast<std::uint64_t>(stride + 1) * (y1 - y0);
        band.ok = true;
    } catch (...) {
        band.ok = false;
    }
}

// --- JPEG -----------------------------------------------------------------------------------

struct TjHandle {
    tjhandle h = tjInitDecompress();
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

// `box`: decode at the smallest scale whose picture still covers the fit of the image into it.
// Only halving scales (1/2, 1/4, 1/8) count: the decoder has fast inverse transforms for them,
// while the others (7/8, 3/4, …) decode about twice as slowly as the full picture does.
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
            if (factors[i].num == 1 && fw >= static_cast<int>(fit.width) && fh >= static_cast<int>(fit.height) &&
                fw < sw) {
                sw = fw;
                sh = fh;
            }
        }
    }
    RgbaImage image = blank(static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh));
    // A warning (such as a truncated file) stops the decoder: a damaged plan is refused.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(bytes.size()), image.pixels.data(), sw, sw * 4, sh,
                      TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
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
// pixels it covers (the overlap of the intervals), in fractions of `unit` that add up to exactly
// `unit`.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> offset;  // into `weight`, one more entry than targets
    std::vector<std::uint32_t> weight;
};

// Weights of 1/256: 8-bit samples times them fit the 16-bit sums that the vectorised loops add.
constexpr std::uint32_t kCoarseShift = 8;
// Weights of 1/2^24 with 32-bit sums (255 · 2^24 plus the rounding half still fits): where a
// target covers more source pixels than this, most would weigh less than 1/256.
constexpr std::uint32_t kFineShift = 24;
constexpr double kMostCoarseTaps = 64;

// Appends the taps of one target index from `first` on: the raw weights scaled to 2^shift. Each
// weight is the rounded running total less the one before it, so that they add up to exactly
// 2^shift and none is negative, however many pixels a target covers.
void add_taps(Taps& t, std::uint32_t i, std::uint32_t first, std::vector<double>& raw, std::uint32_t shift) {
    t.first[i] = first;
    t.offset[i] = static_cast<std::uint32_t>(t.weight.size());
    double sum = 0;
    for (double w : raw) sum += w;
    if (sum <= 0) raw.assign(1, sum = 1.0);
    const double unit = std::ldexp(1.0, static_cast<int>(shift));
    double running = 0;
    std::uint64_t given = 0;
    for (double w : raw) {
        running += w;
        const auto upto = static_cast<std::uint64_t>(std::llround(std::min(running / sum, 1.0) * unit));
        t.weight.push_back(static_cast<std::uint32_t>(upto - given));
        given = upto;
    }
    t.weight.back() += static_cast<std::uint32_t>((std::uint64_t{1} << shift) - given);  // a running total short of the whole
}

// Area: the overlap of the target pixel's interval with each source pixel.
Taps taps(std::uint32_t src, std::uint32_t dst, std::uint32_t shift) {
    Taps t;
    t.first.resize(dst);
    t.offset.resize(dst + 1);
    const double scale = static_cast<double>(src) / dst;
    std::vector<double> overlap;
    for (std::uint32_t i = 0; i < dst; ++i) {
        const double lo = i * scale, hi = std::min<double>(src, (i + 1) * scale);
        const std::uint32_t a = std::min(static_cast<std::uint32_t>(lo), src - 1);
        overlap.clear();
        for (std::uint32_t s = a; s < src && (s < hi || s == a); ++s)
            overlap.push_back(std::max(0.0, std::min<double>(s + 1, hi) - std::max<double>(s, lo)));
        add_taps(t, i, a, overlap, shift);
    }
    t.offset[dst] = static_cast<std::uint32_t>(t.weight.size());
    return t;
}

// Triangle: the tent 1 − |d| around the target pixel's centre in source pixels, d divided by the
// reduction factor (at least 1); the pixels beyond the edges are left out.
Taps tent_taps(std::uint32_t src, std::uint32_t dst, std::uint32_t shift) {
    Taps t;
    t.first.resize(dst);
    t.offset.resize(dst + 1);
    const double ratio = static_cast<double>(src) / dst, wide = std::max(ratio, 1.0);
    std::vector<double> weight;
    for (std::uint32_t i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * ratio;
        const auto a = static_cast<std::uint32_t>(std::clamp(std::floor(centre - wide), 0.0, src - 1.0));
        const auto b = static_cast<std::uint32_t>(std::clamp(std::ceil(centre + wide), a + 1.0, double(src)));
        weight.clear();
        for (std::uint32_t s = a; s < b; ++s) weight.push_back(std::max(0.0, 1 - std::abs(s + 0.5 - centre) / wide));
        add_taps(t, i, a, weight, shift);
    }
    t.offset[dst] = static_cast<std::uint32_t>(t.weight.size());
    return t;
}

// Target row `y` of the vertical pass from sample `done` on: the weighted sum of the source rows
// it covers, in sums of type `Sum` with weights of 1/2^shift.
template <class Sum>
void vertical_rest(const RgbaImage& image, const Taps& ty, std::uint32_t y, std::size_t done, std::uint32_t shift,
                   std::vector<Sum>& sums, std::uint8_t* __restrict mid) {
    const std::size_t stride = std::size_t{image.width} * 4;
    Sum* __restrict acc = sums.data();
    std::fill(sums.begin() + static_cast<std::ptrdiff_t>(done), sums.end(), static_cast<Sum>(Sum{1} << (shift - 1)));
    for (std::uint32_t k = ty.offset[y], sy = ty.first[y]; k < ty.offset[y + 1]; ++k, ++sy) {
        const Sum wy = static_cast<Sum>(ty.weight[k]);
        if (wy == 0) continue;
        const std::uint8_t* __restrict src = image.pixels.data() + sy * stride;
        for (std::size_t i = done; i < stride; ++i) acc[i] = static_cast<Sum>(acc[i] + src[i] * wy);
    }
    for (std::size_t i = done; i < stride; ++i) mid[i] = static_cast<std::uint8_t>(acc[i] >> shift);
}

// Target pixel `x` of the horizontal pass over one row of the vertical pass.
void horizontal_pixel(const Taps& tx, std::uint32_t x, const std::uint8_t* mid, std::uint32_t shift, std::uint8_t* dst) {
    const std::uint8_t* p = mid + std::size_t{tx.first[x]} * 4;
    const std::uint32_t half = 1u << (shift - 1);
    std::uint32_t r = half, g = half, b = half, a = half;
    for (std::uint32_t k = tx.offset[x], end = tx.offset[x + 1]; k < end; ++k, p += 4) {
        const std::uint32_t w = tx.weight[k];
        r += p[0] * w;
        g += p[1] * w;
        b += p[2] * w;
        a += p[3] * w;
    }
    dst[0] = static_cast<std::uint8_t>(r >> shift);
    dst[1] = static_cast<std::uint8_t>(g >> shift);
    dst[2] = static_cast<std::uint8_t>(b >> shift);
    dst[3] = static_cast<std::uint8_t>(a >> shift);
}

// Large reductions: weights of 1/2^24 in 32-bit sums, without the vectorised loops.
void resize_fine(const RgbaImage& image, const Taps& tx, const Taps& ty, RgbaImage& out) {
    std::vector<std::uint32_t> sums(std::size_t{image.width} * 4);
    std::vector<std::uint8_t> row(sums.size());
    for (std::uint32_t y = 0; y < out.height; ++y) {
        vertical_rest(image, ty, y, 0, kFineShift, sums, row.data());
        std::uint8_t* dst = out.pixels.data() + std::size_t{y} * out.width * 4;
        for (std::uint32_t x = 0; x < out.width; ++x) horizontal_pixel(tx, x, row.data(), kFineShift, dst + std::size_t{x} * 4);
    }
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

RgbaImage resize(const RgbaImage& image, std::uint32_t width, std::uint32_t height, Filter filter) {
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    RgbaImage out = blank(width, height);
    if (image.empty() || image.pixels.size() < std::size_t{image.width} * image.height * 4) return out;
    if (width == image.width && height == image.height) return image;
    const auto pick = filter == Filter::Triangle ? tent_taps : taps;
    const double most = std::max(static_cast<double>(image.width) / width, static_cast<double>(image.height) / height);
    if (most * (filter == Filter::Triangle ? 2 : 1) > kMostCoarseTaps) {
        resize_fine(image, pick(image.width, width, kFineShift), pick(image.height, height, kFineShift), out);
        return out;
    }
    const Taps tx = pick(image.width, width, kCoarseShift), ty = pick(image.height, height, kCoarseShift);
    const std::size_t src_stride = std::size_t{image.width} * 4;
    // 8-bit samples times weights of 1/256 that add up to 256 fit 16 bits: the loops work on
    // whole rows of small integers, which the compiler vectorises.
    std::vector<std::uint16_t> sums(src_stride);
    std::vector<std::uint8_t> row(src_stride);
    std::uint8_t* __restrict mid = row.data();
#if defined(__SSE2__)
    struct Row {
        const std::uint8_t* src;
        __m128i weight;
    };
    std::vector<Row> rows;
#endif
    for (std::uint32_t y = 0; y < height; ++y) {
        // Vertical: the weighted sum of the source rows this target row covers.
        std::size_t done = 0;
#if defined(__SSE2__)
        // Sixteen samples at a time, their sums kept in registers over the covered rows.
        rows.clear();
        for (std::uint32_t k = ty.offset[y], sy = ty.first[y]; k < ty.offset[y + 1]; ++k, ++sy)
            if (ty.weight[k]) rows.push_back({image.pixels.data() + sy * src_stride, _mm_set1_epi16(static_cast<short>(ty.weight[k]))});
        const Row* const first = rows.data();
        const std::size_t count = rows.size();
        for (; done + 16 <= src_stride; done += 16) {
            __m128i low = _mm_set1_epi16(128), high = low;
            for (std::size_t r = 0; r < count; ++r) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first[r].src + done));
                low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), first[r].weight));
                high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(v, _mm_setzero_si128()), first[r].weight));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + done),
                             _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
        }
#endif
        vertical_rest(image, ty, y, done, kCoarseShift, sums, mid);
        // Horizontal: the weighted sum of the covered columns of that row.
        std::uint8_t* __restrict dst = out.pixels.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
#if defined(__SSE2__)
            // The four channels of a pixel side by side in 16-bit lanes: the same sums.
            const std::uint8_t* __restrict p = mid + std::size_t{tx.first[x]} * 4;
            __m128i sum = _mm_set1_epi16(128);
            for (std::uint32_t k = tx.offset[x], end = tx.offset[x + 1]; k < end; ++k, p += 4) {
                std::int32_t four;
                std::memcpy(&four, p, 4);
                const __m128i channels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
                sum = _mm_add_epi16(sum, _mm_mullo_epi16(channels, _mm_set1_epi16(static_cast<short>(tx.weight[k]))));
            }
            sum = _mm_srli_epi16(sum, 8);
            const std::int32_t pixel = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
            std::memcpy(dst + std::size_t{x} * 4, &pixel, 4);
#else
            horizontal_pixel(tx, x, mid, kCoarseShift, dst + std::size_t{x} * 4);
#endif
        }
    }
    return out;
}

RgbaImage crop(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (image.empty() || image.pixels.size() < std::size_t{image.width} * image.height * 4) return {};
    x = std::min(x, image.width - 1);
    y = std::min(y, image.height - 1);
    w = std::clamp<std::uint32_t>(w, 1, image.width - x);
    h = std::clamp<std::uint32_t>(h, 1, image.height - y);
    if (x == 0 && y == 0 && w == image.width && h == image.height) return image;
    RgbaImage out = blank(w, h);
    for (std::uint32_t row = 0; row < h; ++row)
        std::memcpy(out.pixels.data() + std::size_t{row} * w * 4,
                    image.pixels.data() + (std::size_t{y + row} * image.width + x) * 4, std::size_t{w} * 4);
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
    if (image.width > 0x7FFFFFFFu || image.height > 0x7FFFFFFFu) return fail("PNG nicht erstellbar: Bild zu gross");
    // About 1.5 million pixels per band, at most one band per processor (and eight).
    const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(razad_platform::parts_for(pixels, 1'500'000), image.height));
    std::vector<Band> bands(n);
    bands[0].data.assign("\x78\x01", 2);  // zlib header: deflate, 32 KiB window, fastest
    auto first_row = [&](std::size_t k) { return static_cast<std::uint32_t>(std::uint64_t{image.height} * k / n); };
    razad_platform::run_parts(n, [&](std::size_t k) { deflate_band(image, first_row(k), first_row(k + 1), k + 1 == n, bands[k]); });

    uLong adler = 1;
    std::size_t zsize = 4;
    for (const Band& band : bands) {
        if (!band.ok) return fail("PNG nicht erstellbar: Komprimierung fehlgeschlagen");
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
        zsize += band.data.size();
    }
    put_be32(bands.back().data, static_cast<std::uint32_t>(adler));

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_be32(ihdr, image.width);
    put_be32(ihdr, image.height);
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filters, not interlaced
    constexpr std::size_t kChunk = std::size_t{8} << 20;
    out.reserve(zsize + (zsize / kChunk + n + 1) * 12 + 64);
    png_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    // The zlib header, each band's blocks, the checksum.
    for (const Band& band : bands)
        for (std::size_t at = 0; at < band.data.size(); at += kChunk)
            png_chunk(out, "IDAT", band.data.data() + at, std::min(kChunk, band.data.size() - at));
    png_chunk(out, "IEND", "", 0);
    return out;
}

Result<std::string> encode_jpeg(const RgbaImage& image, int quality) {
    if (image.empty()) return fail("JPEG nicht erstellbar: das Bild hat keine Pixel");
    if (image.pixels.size() < std::size_t{image.width} * image.height * 4)
        return fail("JPEG nicht erstellbar: zu wenige Bilddaten");
    if (image.width > 65500 || image.height > 65500) return fail("JPEG nicht erstellbar: Bild zu gross");
    tjhandle h = tjInitCompress();
    if (!h) return fail(std::string("JPEG nicht erstellbar: ") + tjGetErrorStr2(nullptr));
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(h, image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.width) * 4,
                               static_cast<int>(image.height), TJPF_RGBX, &data, &size, TJSAMP_420,
                               std::clamp(quality, 1, 100), 0);
    Result<std::string> out = rc == 0 ? Result<std::string>(std::string(reinterpret_cast<const char*>(data), size))
                                      : fail(std::string("JPEG nicht erstellbar: ") + tjGetErrorStr2(h));
    tjFree(data);
    tjDestroy(h);
    return out;
}

}  // namespace razad_basis::image
