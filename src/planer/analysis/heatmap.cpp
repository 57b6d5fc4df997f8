#include "planer/analysis/heatmap.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RAZAD_AVX_KERNELS 1
#endif

#include "shared/rssi.h"

namespace razad_planer::heatmap {

namespace {

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kInf = std::numeric_limits<double>::infinity();

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// The cell count of a grid, none when it does not fit into memory's address range.
std::optional<std::size_t> cell_count(std::size_t cols, std::size_t rows) {
    if (cols != 0 && rows > std::numeric_limits<std::size_t>::max() / 4 / cols) return std::nullopt;
    return cols * rows;
}

Grid empty_grid(std::size_t cols, std::size_t rows) {
    const std::optional<std::size_t> n = cell_count(cols, rows);
    return n ? Grid(*n) : Grid{};
}

double clamp_level(double v) { return std::min(std::max(v, -100.0), -45.0); }

// Whether wall `o` lies on the line of wall `m`. Both legs of a reflection on `m` end on that line
// and so never cross such a wall, though a rounded reflection point may come out a hair beyond it.
bool on_line_of(const WallSeg& o, const WallSeg& m) {
    const double dx = m.x2 - m.x1, dy = m.y2 - m.y1;
    const double tol2 = 1e-24 * (dx * dx + dy * dy);
    const double a = cross(dx, dy, o.x1 - m.x1, o.y1 - m.y1), b = cross(dx, dy, o.x2 - m.x1, o.y2 - m.y1);
    return a * a <= tol2 && b * b <= tol2;
}

// The wall loss of one leg of a reflection on wall `reflector`: that wall and the walls on its line
// are left out. Once `enough(sum)` holds for the sum so far, the sum so far is returned.
template <class Enough>
double leg_loss(double ax, double ay, double bx, double by, std::span<const WallSeg> walls, std::size_t reflector,
                Enough&& enough) {
    double sum = 0;
    for (std::size_t i = 0; i < walls.size(); ++i)
        if (i != reflector && crosses(ax, ay, bx, by, walls[i]) && !on_line_of(walls[i], walls[reflector])) {
            sum += walls[i].loss_db;
            if (enough(sum)) break;
        }
    return sum;
}

// The geometry of a single reflection of the path source → point on a wall (scaled space, y × aspect).
struct Bounce {
    double qx = 0, qy = 0;  // reflection point, plan fractions
    double length = 0;      // length of the reflected path in plan widths
};

// The single reflections of one source on one wall: what depends on the source and the wall alone
// is worked out once.
class Mirror {
public:
    Mirror(double sx, double sy, const WallSeg& w, double aspect)
        : aspect_(aspect), w1x_(w.x1), w1y_(w.y1 * aspect), dx_(w.x2 - w.x1), dy_(w.y2 * aspect - w1y_) {
        sy *= aspect;
        const double dd = dx_ * dx_ + dy_ * dy_;
        valid_ = dd >= 1e-12;
        if (!valid_) return;
        side_ = cross(dx_, dy_, sx - w1x_, sy - w1y_);
        const double t = ((sx - w1x_) * dx_ + (sy - w1y_) * dy_) / dd;
        mx_ = 2 * (w1x_ + t * dx_) - sx;
        my_ = 2 * (w1y_ + t * dy_) - sy;
    }
    // The reflection of the path to (px, py), none when the point is not on the source's side or
    // the mirrored path misses the wall.
    std::optional<Bounce> to(double px, double py) const {
        if (!valid_) return std::nullopt;
        py *= aspect_;
        if (!(side_ * cross(dx_, dy_, px - w1x_, py - w1y_) > 0)) return std::nullopt;
        const double rx = px - mx_, ry = py - my_;
        const double wv = dy_ * rx - dx_ * ry;
        if (!(std::fabs(wv) >= 1e-12)) return std::nullopt;
        const double u = (dy_ * (w1x_ - mx_) - dx_ * (w1y_ - my_)) / wv;
        const double s = ((w1x_ - mx_) * ry - (w1y_ - my_) * rx) / wv;
        if (!(u >= 0 && u <= 1 && s >= 0 && s <= 1)) return std::nullopt;
        return Bounce{mx_ + u * rx, (my_ + u * ry) / std::max(aspect_, 1e-9), std::sqrt(rx * rx + ry * ry)};
    }

    bool valid() const { return valid_; }
    double x() const { return mx_; }
    double y() const { return my_; }

private:
    double aspect_, w1x_, w1y_, dx_, dy_;
    bool valid_ = false;
    double side_ = 0, mx_ = 0, my_ = 0;
};

std::optional<Bounce> bounce(double sx, double sy, double px, double py, const WallSeg& w, double aspect) {
    return Mirror(sx, sy, w, aspect).to(px, py);
}

// ---------------------------------------------------------------------------------------------
// The grid engine. Per source it computes the wall loss of every cell at once by adding each
// wall's shadow row by row into difference arrays, and it evaluates a reflection only where it can
// still change the cell's result. The results equal the point-by-point model up to rounding.

#if defined(RAZAD_AVX_KERNELS)
// Whether the processor (and the system) has AVX: some cell loops then do four cells at a time,
// with the same operations on each cell.
bool has_avx() {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

// The direct levels l0 − slope × distance − loss of a row's cells, four at a time (the operations
// of `distance` and of the direct loop). Returns how many cells it did.
__attribute__((target("avx"))) std::size_t direct_row_avx(const double* xs, std::size_t cols, double sx, double dy,
                                                           double l0, double slope, const double* loss, double* out) {
    const __m256d vsx = _mm256_set1_pd(sx), vdy2 = _mm256_set1_pd(dy * dy), vl0 = _mm256_set1_pd(l0),
                  vslope = _mm256_set1_pd(slope);
    std::size_t c = 0;
    for (; c + 4 <= cols; c += 4) {
        const __m256d dx = _mm256_sub_pd(vsx, _mm256_loadu_pd(xs + c));
        const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), vdy2));
        _mm256_storeu_pd(out + c, _mm256_sub_pd(_mm256_sub_pd(vl0, _mm256_mul_pd(vslope, d)), _mm256_loadu_pd(loss + c)));
    }
    return c;
}
#endif

// The cell centres, worked out once: the cell loops look them up instead of dividing.
struct Lattice {
    Lattice(std::size_t columns, std::size_t row_count) : cols(columns), rows(row_count), xs_(cols), ys_(rows) {
        for (std::size_t c = 0; c < cols; ++c) xs_[c] = (static_cast<double>(c) + 0.5) / static_cast<double>(cols);
        for (std::size_t r = 0; r < rows; ++r) ys_[r] = (static_cast<double>(r) + 0.5) / static_cast<double>(rows);
    }
    std::size_t cols = 0, rows = 0;
    double x(std::size_t c) const { return xs_[c]; }
    double y(std::size_t r) const { return ys_[r]; }
    const double* xs() const { return xs_.data(); }

private:
    std::vector<double> xs_, ys_;
};

// The open interval of x on the line y where a + b·x > 0 holds for every constraint.
struct Interval {
    double lo = -kInf, hi = kInf;
    void keep(double a, double b) {  // a·x + b > 0
        if (a > 0) lo = std::max(lo, -b / a);
        else if (a < 0) hi = std::min(hi, -b / a);
        else if (!(b > 0)) hi = -kInf;
    }
    bool empty() const { return !(lo < hi); }
};

// A block of cells: rows [r0, r1), columns [c0, c1); its difference arrays hold c1 − c0 + 1
// entries per row.
struct Window {
    std::size_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    std::size_t stride() const { return c1 - c0 + 1; }
    std::size_t size() const { return (r1 - r0) * stride(); }
    std::size_t at(std::size_t r, std::size_t c) const { return (r - r0) * stride() + (c - c0); }
};

// floor and ceil of a value well inside the range of a long, without a library call.
double floor_of(double v) {
    if (!(std::fabs(v) < 1e15)) return std::floor(v);
    const double t = static_cast<double>(static_cast<long>(v));
    return t > v ? t - 1 : t;
}
double ceil_of(double v) {
    if (!(std::fabs(v) < 1e15)) return std::ceil(v);
    const double t = static_cast<double>(static_cast<long>(v));
    return t < v ? t + 1 : t;
}

// The y range where the open half-planes a·x + b·y + c > 0 meet the box [x0, x1] × [y0, y1]; none
// when they do not. Each half-plane is widened by `tol` of its scale, so that rounding cannot lose
// a point of the true intersection.
std::optional<std::pair<double, double>> meeting_rows(std::span<const std::array<double, 3>> planes, double x0,
                                                      double x1, double y0, double y1, double scale) {
    std::array<std::array<double, 2>, 8> poly{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, next{};
    std::size_t n = 4;
    for (const auto& [a, b, c] : planes) {
        const double tol = 1e-9 * ((std::fabs(a) + std::fabs(b)) * scale + std::fabs(c));
        std::array<double, 8> f{};
        for (std::size_t i = 0; i < n; ++i) f[i] = a * poly[i][0] + b * poly[i][1] + c;
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t iq = i + 1 < n ? i + 1 : 0;
            const auto& p = poly[i];
            const auto& q = poly[iq];
            const double fp = f[i], fq = f[iq];
            const bool in_p = fp >= -tol, in_q = fq >= -tol;
            if (in_p) next[m++] = p;
            if (in_p != in_q) {
                const double t = fp / (fp - fq);
                next[m++] = {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])};
            }
        }
        n = m;
        if (n == 0) return std::nullopt;
        poly = next;
    }
    double lo = kInf, hi = -kInf;
    for (std::size_t i = 0; i < n; ++i) lo = std::min(lo, poly[i][1]), hi = std::max(hi, poly[i][1]);
    return std::pair{lo, hi};
}

// The shadow of segment (p1, p2) seen from apex (ax, ay): the points B for which the path apex–B
// strictly crosses the segment. For each row of the window that `want(r)` accepts, its column
// range is found from the three half-planes; a range that misses the window's columns is dropped,
// otherwise its end cells are checked with `exact(c, r)` and `emit(r, lo, hi)` receives the
// non-empty range (inclusive, not clipped to the window).
template <class Want, class Exact, class Emit>
void shadow_spans(const Lattice& g, double ax, double ay, double p1x, double p1y, double p2x, double p2y,
                  const Window& win, Want&& want, Exact&& exact, Emit&& emit) {
    const double ex = p2x - p1x, ey = p2y - p1y;
    const double ca = cross(ex, ey, ax - p1x, ay - p1y);
    const double d = cross(p1x - ax, p1y - ay, p2x - ax, p2y - ay);
    if (ca == 0 || d == 0 || !std::isfinite(ca) || !std::isfinite(d)) return;
    const double sg = ca > 0 ? -1 : 1, sd = d > 0 ? 1 : -1;
    const double cols = static_cast<double>(g.cols);
    // The bounds are x = −b / a per row; with |a| this large their rounding stays far below kTight.
    constexpr double kTight = 1e-6;
    const double size = std::max({1.0, std::fabs(ax), std::fabs(ay), std::fabs(p1x), std::fabs(p1y), std::fabs(p2x),
                                  std::fabs(p2y)});
    const double least = 1e-5 * size * size * std::max(1.0, cols / 160);
    const bool sure = (ey == 0 || std::fabs(ey) >= least) && (p2y == ay || std::fabs(p2y - ay) >= least) &&
                      (p1y == ay || std::fabs(p1y - ay) >= least);
    const long last = static_cast<long>(g.cols) - 1;
    // The shadow lies beyond the segment: below its upper end when both ends are below the apex,
    // above its lower end when both are above. Rows out of that reach (less one for rounding) are
    // skipped.
    std::size_t r0 = win.r0, r1 = win.r1;
    const double rows = static_cast<double>(g.rows);
    if (p1y >= ay && p2y >= ay) {
        const double first = std::floor(std::min(p1y, p2y) * rows - 0.5) - 1;
        if (first > 0) r0 = std::max(r0, static_cast<std::size_t>(std::min(first, rows)));
    } else if (p1y <= ay && p2y <= ay) {
        const double end = std::ceil(std::max(p1y, p2y) * rows - 0.5) + 2;
        if (end < rows) r1 = std::min(r1, static_cast<std::size_t>(std::max(end, 0.0)));
    }
    if (r0 >= r1 || win.c0 >= win.c1) return;
    // The three conditions a·x + b > 0 of a row at y, with b = u + v·y.
    const double a[3] = {sg * -ey, sd * (p2y - ay), -sd * (p1y - ay)};
    const double u[3] = {sg * (ey * p1x - ex * p1y), sd * (-ax * (p2y - ay) + ay * (p2x - ax)),
                         -sd * (-ax * (p1y - ay) + ay * (p1x - ax))};
    const double v[3] = {sg * ex, -sd * (p2x - ax), sd * (p1x - ax)};
    // Rows farther than a row from where the shadow meets the window's cell centres (widened by a
    // cell) hold none of its cells. Worth finding out for more than a few rows.
    if (r1 - r0 > 12) {
        const std::array<std::array<double, 3>, 3> planes{{{a[0], v[0], u[0]}, {a[1], v[1], u[1]}, {a[2], v[2], u[2]}}};
        const auto reach = meeting_rows(planes, g.x(win.c0) - 1 / cols, g.x(win.c1 - 1) + 1 / cols,
                                        g.y(r0) - 1 / rows, g.y(r1 - 1) + 1 / rows, size);
        if (!reach) return;
        const double first = std::floor(reach->first * rows - 0.5) - 1, end = std::ceil(reach->second * rows - 0.5) + 2;
        if (first > static_cast<double>(r0)) r0 = static_cast<std::size_t>(std::min(first, rows));
        if (end < static_cast<double>(r1)) r1 = static_cast<std::size_t>(std::max(end, 0.0));
    }
    // Where the bounds are certain, x = −b / a as q + s·y: no division per row.
    double q[3] = {}, s[3] = {};
    for (std::size_t k = 0; k < 3; ++k)
        if (a[k] != 0) q[k] = -u[k] / a[k], s[k] = -v[k] / a[k];
    auto b_at = [&](std::size_t k, double by) {
        if (k == 0) return sg * (ex * (by - p1y) + ey * p1x);
        if (k == 1) return sd * (-ax * (p2y - ay) - (by - ay) * (p2x - ax));
        return -sd * (-ax * (p1y - ay) - (by - ay) * (p1x - ax));
    };
    for (std::size_t r = r0; r < r1; ++r) {
        if (!want(r)) continue;
        const double by = g.y(r);
        Interval in;
        for (std::size_t k = 0; k < 3; ++k) {
            if (!sure || a[k] == 0) in.keep(a[k], b_at(k, by));
            else if (a[k] > 0) in.lo = std::max(in.lo, q[k] + s[k] * by);
            else in.hi = std::min(in.hi, q[k] + s[k] * by);
        }
        if (in.empty()) continue;
        // Cell centres strictly inside. Where a bound is well conditioned and no centre lies within
        // kTight columns of it, the centres on either side are certain; otherwise the range is
        // padded by one cell and its ends are checked exactly.
        const double xl = in.lo * cols - 0.5, xh = in.hi * cols - 0.5;
        const double fl = floor_of(xl), fh = ceil_of(xh);
        const bool sure_lo = in.lo == -kInf || (sure && xl - fl > kTight && fl + 1 - xl > kTight);
        const bool sure_hi = in.hi == kInf || (sure && fh - xh > kTight && xh - (fh - 1) > kTight);
        long lo = in.lo == -kInf ? 0 : static_cast<long>(std::clamp(sure_lo ? fl + 1 : fl, -1.0, cols));
        long hi = in.hi == kInf ? last : static_cast<long>(std::clamp(sure_hi ? fh - 1 : fh, -1.0, cols));
        lo = std::max(lo, 0L);
        hi = std::min(hi, last);
        if (hi < static_cast<long>(win.c0) || lo >= static_cast<long>(win.c1)) continue;
        if (!sure_lo)
            while (lo <= hi && !exact(static_cast<std::size_t>(lo), r)) ++lo;
        if (!sure_hi)
            while (hi >= lo && !exact(static_cast<std::size_t>(hi), r)) --hi;
        if (lo <= hi) emit(r, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
    }
}

// Adds the shadow with `value` into the difference arrays `diff` of the window.
template <class Exact>
void add_shadow(const Lattice& g, double ax, double ay, double p1x, double p1y, double p2x, double p2y, double value,
                const Window& win, std::vector<double>& diff, Exact&& exact) {
    shadow_spans(g, ax, ay, p1x, p1y, p2x, p2y, win, [](std::size_t) { return true; }, exact,
                 [&](std::size_t r, std::size_t lo, std::size_t hi) {
                     lo = std::max(lo, win.c0);
                     hi = std::min(hi, win.c1 - 1);
                     if (lo > hi) return;
                     diff[win.at(r, lo)] += value;
                     diff[win.at(r, hi + 1)] -= value;
                 });
}

// Turns the difference arrays of the window into per-cell sums, in place.
void integrate(const Window& win, std::vector<double>& diff) {
    for (std::size_t r = win.r0; r < win.r1; ++r) {
        double* row = diff.data() + win.at(r, win.c0);
        double run = 0;
        for (std::size_t c = 0; c + 1 < win.stride(); ++c) row[c] = run += row[c];
    }
}

// The axis-parallel bounds of a set of points, widened by a hair so that rounding at a bound
// cannot drop a wall that touches it.
struct Box {
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    void add(double x, double y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    Box padded() const {
        constexpr double e = 1e-9;
        return {x0 - e, y0 - e, x1 + e, y1 + e};
    }
    bool meets(const Box& o) const { return !(o.x1 < x0 || o.x0 > x1 || o.y1 < y0 || o.y0 > y1); }
};

Box box_of(const WallSeg& w) {
    Box b;
    b.add(w.x1, w.y1);
    b.add(w.x2, w.y2);
    return b;
}

// The distance in plan widths from (px, py) to the nearest point of the wall.
double segment_distance(double px, double py, const WallSeg& w, double aspect) {
    const double dx = w.x2 - w.x1, dy = aspect * (w.y2 - w.y1);
    const double qx = px - w.x1, qy = aspect * (py - w.y1);
    const double dd = dx * dx + dy * dy;
    const double t = dd > 0 ? std::clamp((qx * dx + qy * dy) / dd, 0.0, 1.0) : 0.0;
    const double ex = qx - t * dx, ey = qy - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// The walls with a loss, their bounds side by side, and a coarse grid of buckets over their extent
// that lists the walls whose bounds meet each bucket: a search for the walls near a path looks at
// the buckets its box covers instead of at every wall.
class WallBounds {
public:
    explicit WallBounds(std::span<const WallSeg> walls) {
        Box all;
        for (std::size_t j = 0; j < walls.size(); ++j) {
            if (walls[j].loss_db == 0) continue;
            const Box b = box_of(walls[j]);
            index_.push_back(j);
            x0_.push_back(b.x0), y0_.push_back(b.y0), x1_.push_back(b.x1), y1_.push_back(b.y1);
            all.add(b.x0, b.y0);
            all.add(b.x1, b.y1);
        }
        const std::size_t n = index_.size();
        bits_.resize((n + 63) / 64);
        side_ = std::clamp<std::size_t>(static_cast<std::size_t>(std::sqrt(static_cast<double>(n)) / 2), 1, 64);
        if (n == 0) return;
        gx_ = all.x0, gy_ = all.y0;
        const double w = all.x1 - all.x0, h = all.y1 - all.y0, cells = static_cast<double>(side_);
        sx_ = w > 0 && std::isfinite(cells / w) ? cells / w : 0;
        sy_ = h > 0 && std::isfinite(cells / h) ? cells / h : 0;
        // Bucket lists, compressed: the walls of bucket b are items_[start_[b] .. start_[b + 1]).
        start_.assign(side_ * side_ + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t by = bucket(y0_[k], gy_, sy_); by <= bucket(y1_[k], gy_, sy_); ++by)
                    for (std::size_t bx = bucket(x0_[k], gx_, sx_); bx <= bucket(x1_[k], gx_, sx_); ++bx) {
                        const std::size_t b = by * side_ + bx;
                        if (pass == 0) ++start_[b + 1];
                        else items_[fill[b]++] = static_cast<std::uint32_t>(k);
                    }
            if (pass == 0) {
                for (std::size_t b = 0; b < side_ * side_; ++b) start_[b + 1] += start_[b];
                items_.resize(start_.back());
            }
        }
    }

    // Calls f(j) for every wall j with a loss whose bounds meet the box, in list order.
    template <class F>
    void each_meeting(const Box& a, F&& f) const {
        const std::size_t n = index_.size();
        if (n == 0) return;
        auto meets = [&](std::size_t k) { return !(x1_[k] < a.x0 || x0_[k] > a.x1 || y1_[k] < a.y0 || y0_[k] > a.y1); };
        const std::size_t bx0 = bucket(a.x0, gx_, sx_), bx1 = bucket(a.x1, gx_, sx_);
        const std::size_t by0 = bucket(a.y0, gy_, sy_), by1 = bucket(a.y1, gy_, sy_);
        if (4 * (bx1 - bx0 + 1) * (by1 - by0 + 1) >= side_ * side_) {
            // Most of the floor: every wall in turn.
            for (std::size_t k = 0; k < n; ++k)
                if (meets(k)) f(index_[k]);
            return;
        }
        // A wall meets the box only in a bucket both cover (buckets follow the coordinates in
        // order); the marks put the walls back into list order and count each once.
        std::fill(bits_.begin(), bits_.end(), 0);
        for (std::size_t by = by0; by <= by1; ++by)
            for (std::size_t b = by * side_ + bx0; b <= by * side_ + bx1; ++b)
                for (std::size_t i = start_[b]; i < start_[b + 1]; ++i)
                    if (const std::size_t k = items_[i]; meets(k)) bits_[k / 64] |= std::uint64_t{1} << (k % 64);
        for (std::size_t word = 0; word < bits_.size(); ++word)
            for (std::uint64_t v = bits_[word]; v != 0; v &= v - 1)
                f(index_[word * 64 + static_cast<std::size_t>(std::countr_zero(v))]);
    }

private:
    std::size_t bucket(double v, double origin, double scale) const {
        const double b = std::floor((v - origin) * scale);
        return b >= 1 ? static_cast<std::size_t>(std::min(b, static_cast<double>(side_ - 1))) : 0;
    }
    std::vector<std::size_t> index_;
    std::vector<double> x0_, y0_, x1_, y1_;
    std::size_t side_ = 1;
    double gx_ = 0, gy_ = 0, sx_ = 0, sy_ = 0;
    std::vector<std::uint32_t> start_, items_;
    mutable std::vector<std::uint64_t> bits_;
};

// The walls with a loss whose bounds meet `area`, in list order, without the reflecting wall and
// the walls on its line: a leg of a reflection on it that stays inside `area` can cross no other wall.
void walls_in(const Box& area, const WallBounds& bounds, std::span<const WallSeg> walls, std::size_t reflector,
              std::vector<std::size_t>& out) {
    out.clear();
    bounds.each_meeting(area.padded(), [&](std::size_t j) {
        if (j != reflector && !on_line_of(walls[j], walls[reflector])) out.push_back(j);
    });
}

// The loss of the path source → Q(s) for Q(s) = W1 + s (W2 − W1), as a step function of s.
class EdgeLoss {
public:
    // `others`: the walls the path can cross (never the reflecting wall `w` itself).
    EdgeLoss(double sx, double sy, std::span<const WallSeg> walls, std::size_t w, std::span<const std::size_t> others) {
        const WallSeg& m = walls[w];
        const double dx = m.x2 - m.x1, dy = m.y2 - m.y1;
        // The paths fill the triangle source, W1, W2: a wall clearly outside one of its sides
        // (both ends beyond it by far more than rounding) is crossed by none of them.
        const double turn = cross(m.x1 - sx, m.y1 - sy, m.x2 - sx, m.y2 - sy);
        const double size = std::max({1.0, std::fabs(sx), std::fabs(sy), std::fabs(m.x1), std::fabs(m.y1),
                                      std::fabs(m.x2), std::fabs(m.y2)});
        const double tol = 1e-9 * size * size, side = turn > 0 ? 1 : -1;
        auto outside = [&](const WallSeg& o) {
            if (turn == 0) return false;
            auto beyond = [&](double ox, double oy, double ux, double uy, double f) {
                return f * cross(ux, uy, o.x1 - ox, o.y1 - oy) < -tol && f * cross(ux, uy, o.x2 - ox, o.y2 - oy) < -tol;
            };
            return beyond(sx, sy, m.x1 - sx, m.y1 - sy, side) || beyond(sx, sy, m.x2 - sx, m.y2 - sy, -side) ||
                   beyond(m.x1, m.y1, dx, dy, side);
        };
        for (std::size_t j : others) {
            const WallSeg& o = walls[j];
            // (Only for walls within the scale of the tolerance.)
            const bool in_scale =
                std::fabs(o.x1) <= size && std::fabs(o.y1) <= size && std::fabs(o.x2) <= size && std::fabs(o.y2) <= size;
            if (in_scale && outside(o)) continue;
            const double ex = o.x2 - o.x1, ey = o.y2 - o.y1;
            const double ca = cross(ex, ey, sx - o.x1, sy - o.y1);
            const double d = cross(o.x1 - sx, o.y1 - sy, o.x2 - sx, o.y2 - sy);
            if (ca == 0 || d == 0) continue;
            const double sg = ca > 0 ? -1 : 1, sd = d > 0 ? 1 : -1;
            // Each condition is linear in s: a·s + b > 0 with Q = (m.x1 + s dx, m.y1 + s dy).
            Interval in;
            in.keep(sg * cross(ex, ey, dx, dy), sg * cross(ex, ey, m.x1 - o.x1, m.y1 - o.y1));
            in.keep(sd * cross(dx, dy, o.x2 - sx, o.y2 - sy), sd * cross(m.x1 - sx, m.y1 - sy, o.x2 - sx, o.y2 - sy));
            in.keep(-sd * cross(dx, dy, o.x1 - sx, o.y1 - sy),
                    -sd * cross(m.x1 - sx, m.y1 - sy, o.x1 - sx, o.y1 - sy));
            if (in.empty() || in.hi < 0 || in.lo > 1) continue;
            starts_.push_back({in.lo, o.loss_db});
            ends_.push_back({in.hi, o.loss_db});
        }
        prepare(starts_);
        prepare(ends_);
    }
    // A lower bound of the loss over [a, b], also where a position within `kStepNear` of a step
    // is worked out exactly instead (see `near_step`).
    double lowest(double a, double b) const {
        // The steps strictly inside (a, b) in ascending order, merged from both lists; between
        // neighbours the loss is constant.
        auto i = std::upper_bound(starts_.begin(), starts_.end(), a, [](double v, const Step& x) { return v < x.at; });
        auto j = std::upper_bound(ends_.begin(), ends_.end(), a, [](double v, const Step& x) { return v < x.at; });
        double low = std::min(loose(a), loose(b));
        double prev = a;
        for (;;) {
            const bool si = i != starts_.end() && i->at < b, sj = j != ends_.end() && j->at < b;
            if (!si && !sj) break;
            const double p = si && (!sj || i->at <= j->at) ? (i++)->at : (j++)->at;
            low = std::min({low, loose(p), at(prev + (p - prev) / 2)});
            prev = p;
        }
        return std::min({low, loose(b), at(prev + (b - prev) / 2)});
    }
    // Whether s lies so near a step that rounding may put it on the wrong side: the path then
    // touches a wall's end, and its loss is worked out wall by wall like the point model does.
    bool near_step(double s) const { return near(starts_, s) || near(ends_, s); }
    // Sum of the losses whose open interval holds s.
    double at(double s) const {
        auto lo = std::lower_bound(starts_.begin(), starts_.end(), s, [](const Step& a, double v) { return a.at < v; });
        auto hi = std::upper_bound(ends_.begin(), ends_.end(), s, [](double v, const Step& a) { return v < a.at; });
        const double on = lo == starts_.begin() ? 0 : (lo - 1)->sum;
        const double off = hi == ends_.begin() ? 0 : (hi - 1)->sum;
        return on - off;
    }

private:
    struct Step {
        double at;
        double sum;
    };
    static constexpr double kStepNear = 1e-9;
    // The losses of the intervals holding [s − kStepNear, s + kStepNear] (at most those).
    double loose(double s) const {
        auto lo = std::lower_bound(starts_.begin(), starts_.end(), s - kStepNear,
                                   [](const Step& a, double v) { return a.at < v; });
        auto hi = std::upper_bound(ends_.begin(), ends_.end(), s + kStepNear, [](double v, const Step& a) { return v < a.at; });
        return std::max((lo == starts_.begin() ? 0 : (lo - 1)->sum) - (hi == ends_.begin() ? 0 : (hi - 1)->sum), 0.0);
    }
    static bool near(const std::vector<Step>& v, double s) {
        auto it = std::lower_bound(v.begin(), v.end(), s - kStepNear, [](const Step& a, double x) { return a.at < x; });
        return it != v.end() && it->at <= s + kStepNear;
    }
    static void prepare(std::vector<Step>& v) {
        std::sort(v.begin(), v.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
        double run = 0;
        for (Step& s : v) s.sum = run += s.sum;
    }
    std::vector<Step> starts_, ends_;
};

// The engine's source: position, model and an optional per-cell offset added to its level.
struct EngineSource {
    Source at;
    PathModel model;
    const std::vector<double>* offset = nullptr;
};

bool finite_inputs(std::span<const EngineSource> sources, std::span<const WallSeg> walls, double aspect) {
    if (!std::isfinite(aspect) || aspect <= 1e-9) return false;
    for (const EngineSource& s : sources)
        if (!std::isfinite(s.at.x) || !std::isfinite(s.at.y) || !std::isfinite(s.model.l0) ||
            !std::isfinite(s.model.slope))
            return false;
    for (const WallSeg& w : walls)
        if (!std::isfinite(w.x1) || !std::isfinite(w.y1) || !std::isfinite(w.x2) || !std::isfinite(w.y2) ||
            !std::isfinite(w.loss_db) || !std::isfinite(w.reflect_db) || w.loss_db < 0 || w.reflect_db < 0)
            return false;
    return true;
}

// max over the sources of (level + offset) per cell, limited to −100..−45, point by point.
Grid engine_plain(std::span<const EngineSource> sources, std::span<const WallSeg> walls, const Lattice& g,
                  double aspect, std::span<const std::size_t> refl) {
    Grid out(g.cols * g.rows);
    for (std::size_t r = 0; r < g.rows; ++r)
        for (std::size_t c = 0; c < g.cols; ++c) {
            double best = kLowest;
            for (const EngineSource& s : sources) {
                double v = level(s.at, s.model, g.x(c), g.y(r), walls, refl, aspect);
                if (s.offset) v += (*s.offset)[r * g.cols + c];
                if (v > best) best = v;
            }
            out[r * g.cols + c] = static_cast<float>(clamp_level(best));
        }
    return out;
}

// A reflection this far below the direct path changes the power sum by less than 0.00001 dB.
constexpr double kNegligibleDb = 60;
// How far beyond its ends the position of a reflection point along its wall may come out by rounding.
constexpr double kAlongWall = 1e-6;

Grid engine(std::span<const EngineSource> sources, std::span<const WallSeg> walls, std::size_t cols,
            std::size_t rows, double aspect, std::size_t max_reflectors, const Stop& stop) {
    auto stopped = [&] { return stop && stop(); };
    const std::optional<std::size_t> count = cell_count(cols, rows);
    if (!count) return {};
    Grid out(*count);
    if (sources.empty() || *count == 0) return out;
    const Lattice g(cols, rows);
    const std::vector<std::size_t> refl = reflectors(walls, aspect, max_reflectors);
    if (!finite_inputs(sources, walls, aspect)) return engine_plain(sources, walls, g, aspect, refl);
    const std::size_t n = *count;

    // The direct levels of a source into `d`: wall losses by shadows, row by row. They are kept
    // for the reflections, unless a grid per source would take more than 32 MiB; then they are
    // worked out again.
    std::vector<double> diff;
    auto direct = [&](const EngineSource& s, std::vector<double>& d) {
        d.resize(n);
        const Window all{0, rows, 0, cols};
        diff.assign(all.size(), 0.0);
        for (const WallSeg& w : walls) {
            if (w.loss_db == 0) continue;
            add_shadow(g, s.at.x, s.at.y, w.x1, w.y1, w.x2, w.y2, w.loss_db, all, diff,
                       [&](std::size_t c, std::size_t r) { return crosses(s.at.x, s.at.y, g.x(c), g.y(r), w); });
        }
        integrate(all, diff);
        for (std::size_t r = 0; r < rows; ++r) {
            std::size_t c = 0;
#if defined(RAZAD_AVX_KERNELS)
            if (has_avx())
                c = direct_row_avx(g.xs(), cols, s.at.x, aspect * (s.at.y - g.y(r)), s.model.l0, s.model.slope,
                                   diff.data() + all.at(r, 0), d.data() + r * cols);
#endif
            for (; c < cols; ++c)
                d[r * cols + c] = s.model.l0 - s.model.slope * distance(s.at.x, s.at.y, g.x(c), g.y(r), aspect) -
                                  diff[all.at(r, c)];
        }
    };
    // The running lower bound of every cell's result: first the direct paths of all sources.
    std::vector<double> best(n, kLowest);
    const bool keep = !refl.empty() && sources.size() <= (std::size_t{1} << 22) / n;
    std::vector<std::vector<double>> directs(keep ? sources.size() : 0);
    std::vector<double> scratch;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (stopped()) return {};
        const EngineSource& s = sources[k];
        std::vector<double>& d = keep ? directs[k] : scratch;
        direct(s, d);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = d[i] + (s.offset ? (*s.offset)[i] : 0.0);
            if (v > best[i]) best[i] = v;
        }
    }

    // The level a reflection of the current source must exceed to change a cell's result; NaN
    // until a reflection reaches the cell.
    std::vector<double> need(n), rbest(n);
    std::vector<std::size_t> cand;
    std::vector<double> cand_ub;
    const WallBounds boxes(walls);
    std::vector<std::size_t> near, first_walls;
    constexpr std::size_t kBlock = 16;
    const std::size_t blocks = (cols + kBlock - 1) / kBlock;
    // The lowest level a reflection must exceed in each block of a row and in each row: no cell of
    // it changes below. Raised as reflections are found.
    std::vector<double> block_low(rows * blocks), row_low(rows);
    auto refresh = [&](std::size_t r, std::size_t b) {
        const std::size_t c0 = b * kBlock, c1 = std::min(c0 + kBlock, cols);
        double low = kInf;
        for (std::size_t i = r * cols + c0; i < r * cols + c1; ++i) low = std::min(low, std::max(rbest[i], need[i]));
        block_low[r * blocks + b] = low;
    };
    auto refresh_row = [&](std::size_t r) {
        row_low[r] = *std::min_element(block_low.begin() + static_cast<std::ptrdiff_t>(r * blocks),
                                       block_low.begin() + static_cast<std::ptrdiff_t>((r + 1) * blocks));
    };
    // After a reflector: the blocks and rows its candidates lie in (the list runs row by row).
    auto raise_lows = [&] {
        std::size_t last_block = kNoLimit, last_row = kNoLimit;
        for (std::size_t i : cand) {
            const std::size_t r = i / cols, b = (i % cols) / kBlock;
            if (r != last_row && last_row != kNoLimit) refresh_row(last_row);
            if (r * blocks + b != last_block) refresh(r, b);
            last_block = r * blocks + b;
            last_row = r;
        }
        if (last_row != kNoLimit) refresh_row(last_row);
    };
    std::vector<std::pair<double, std::size_t>> order;
    // Margin against rounding when a bound decides that no cell of a block can take a reflection.
    constexpr double kMargin = 1e-9;
    for (std::size_t k = 0; k < sources.size() && !refl.empty(); ++k) {
        const EngineSource& s = sources[k];
        if (!keep) direct(s, scratch);
        const std::vector<double>& d = keep ? directs[k] : scratch;
        std::fill(rbest.begin(), rbest.end(), kLowest);
        for (std::size_t i = 0; i < n; ++i) {
            const double floor_v = std::max(best[i], -100.0);
            if (floor_v >= -45) {
                need[i] = kInf;
                continue;
            }
            const double x = floor_v - (s.offset ? (*s.offset)[i] : 0.0) - d[i];
            // d + 10 log10(10^(x/10) − 1); far below the result that is d + x less under 0.00001 dB,
            // and a bound a little low only admits more candidates.
            double nd = d[i] - kNegligibleDb;
            if (x > kNegligibleDb) nd = d[i] + x - 1e-5;
            else if (x > 30) nd = d[i] + x - 0.005;  // 10 log10(1 − 10^(−x/10)) > −0.0044
            else if (x > 0) nd = std::max(nd, d[i] + 10 * std::log10(std::expm1(x * std::log(10.0) / 10)));
            need[i] = nd;
        }
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t b = 0; b < blocks; ++b) refresh(r, b);
            refresh_row(r);
        }
        // Levels fall with the path's length: a row or block of cells whose shortest reflected
        // path cannot reach their lowest needed level is skipped whole.
        const bool falling = s.model.slope >= 0;
        // The walls that can give the strongest reflections first, so that the later ones are
        // mostly ruled out by the levels found already (the best of all is kept, whatever the order).
        order.clear();
        for (std::size_t w : refl)
            order.push_back({s.model.slope * segment_distance(s.at.x, s.at.y, walls[w], aspect) + walls[w].reflect_db, w});
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, w] : order) {
            if (stopped()) return {};
            const WallSeg& m = walls[w];
            // The mirror source (my in the y-scaled space, myu in plan fractions).
            const Mirror mirror(s.at.x, s.at.y, m, aspect);
            if (!mirror.valid()) continue;
            const double sys = s.at.y * aspect, w1y = m.y1 * aspect;
            const double dx = m.x2 - m.x1, dy = m.y2 * aspect - w1y;
            const double mx = mirror.x(), my = mirror.y();
            const double mxu = mx, myu = my / aspect;
            // Candidate cells: inside the wedge from the mirror source through the wall, on the
            // source's side, where the reflection can still beat the cell's result. The first
            // leg's loss is looked up only where the unobstructed path could win.
            cand.clear();
            cand_ub.clear();
            std::size_t rmin = rows, rmax = 0, cmin = cols, cmax = 0;
            double far_len = 0;
            // The first leg's loss along the wall, and its least value: no reflection on this wall
            // is stronger than the unobstructed path less that.
            Box reach;
            reach.add(s.at.x, s.at.y);
            reach.add(m.x1, m.y1);
            reach.add(m.x2, m.y2);
            walls_in(reach, boxes, walls, w, first_walls);
            const EdgeLoss edge(s.at.x, s.at.y, walls, w, first_walls);
            const double top = s.model.l0 - m.reflect_db - edge.lowest(-kAlongWall, 1 + kAlongWall);
            if (falling && !(top - s.model.slope * segment_distance(s.at.x, s.at.y, m, aspect) + kMargin >=
                             *std::min_element(row_low.begin(), row_low.end())))
                continue;
            auto exact_bounce = [&](std::size_t c, std::size_t r) {
                return mirror.to(g.x(c), g.y(r)).has_value();
            };
            auto reaches = [&](double len, double low) { return !falling || top - s.model.slope * len + kMargin >= low; };
            auto want_row = [&](std::size_t r) { return reaches(std::fabs(g.y(r) * aspect - my), row_low[r]); };
            auto visit = [&](std::size_t r, std::size_t lo, std::size_t hi) {
                const double py = g.y(r) * aspect;
                for (std::size_t c = lo; c <= hi; ++c) {
                    const std::size_t i = r * cols + c;
                    const double rx = g.x(c) - mx, ry = py - my;
                    const double len = std::sqrt(rx * rx + ry * ry);
                    const double open = s.model.l0 - s.model.slope * len - m.reflect_db;
                    if (!(open > std::max(rbest[i], need[i]))) continue;
                    const double wv = dy * rx - dx * ry;
                    const double sp = ((m.x1 - mx) * ry - (w1y - my) * rx) / wv;
                    double first = 0;
                    if (edge.near_step(sp)) {
                        const std::optional<Bounce> b = mirror.to(g.x(c), g.y(r));
                        if (!b) continue;
                        for (std::size_t j : first_walls)
                            if (crosses(s.at.x, s.at.y, b->qx, b->qy, walls[j])) first += walls[j].loss_db;
                    } else {
                        first = edge.at(sp);
                    }
                    const double ub = open - first;
                    if (!(ub > std::max(rbest[i], need[i]))) continue;
                    cand.push_back(i);
                    cand_ub.push_back(ub);
                    far_len = std::max(far_len, len);
                    rmin = std::min(rmin, r);
                    rmax = std::max(rmax, r);
                    cmin = std::min(cmin, c);
                    cmax = std::max(cmax, c);
                }
            };
            // The shadow's ends are checked against the open wedge; the closed wedge adds at most
            // the boundary cells, which the exact check admits below.
            shadow_spans(g, mxu, myu, m.x1, m.y1, m.x2, m.y2, Window{0, rows, 0, cols}, want_row, exact_bounce,
                         [&](std::size_t r, std::size_t lo, std::size_t hi) {
                             const double ry = g.y(r) * aspect - my;
                             if (falling && s.model.slope > 0) {
                                 // Only the cells within the length the row's lowest need allows.
                                 const double reach_len = (top - row_low[r] + kMargin) / s.model.slope;
                                 const double h2 = reach_len * reach_len - ry * ry;
                                 if (!(h2 >= 0)) return;
                                 const double h = std::sqrt(h2), last_c = static_cast<double>(cols - 1);
                                 const double a = std::clamp(std::floor((mx - h) * static_cast<double>(cols) - 0.5) - 1, 0.0, last_c);
                                 const double z = std::clamp(std::ceil((mx + h) * static_cast<double>(cols) - 0.5) + 1, 0.0, last_c);
                                 lo = std::max(lo, static_cast<std::size_t>(a));
                                 hi = std::min(hi, static_cast<std::size_t>(z));
                                 if (lo > hi) return;
                             }
                             for (std::size_t b = lo / kBlock; b <= hi / kBlock; ++b) {
                                 const std::size_t c0 = std::max(lo, b * kBlock), c1 = std::min(hi, b * kBlock + kBlock - 1);
                                 const double rx = std::clamp(mx, g.x(c0), g.x(c1)) - mx;
                                 if (reaches(std::sqrt(rx * rx + ry * ry), block_low[r * blocks + b])) visit(r, c0, c1);
                             }
                         });
            if (cand.empty()) continue;
            // The second leg runs from the wall to a candidate: it stays inside their bounds.
            Box area = box_of(m);
            area.add(g.x(cmin), g.y(rmin));
            area.add(g.x(cmax), g.y(rmax));
            walls_in(area, boxes, walls, w, near);
            // Each second leg lies in the wedge from the mirror source through the wall, no
            // farther from it than the farthest candidate: walls wholly outside cross none.
            {
                const double ax = m.x1 - mx, ay = w1y - my, bx = m.x2 - mx, by = m.y2 * aspect - my;
                const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
                const double turn = cross(ax, ay, bx, by) > 0 ? 1 : -1;
                constexpr double kOut = 1e-9;
                auto outside = [&](const WallSeg& o) {
                    const double p1x = o.x1 - mx, p1y = o.y1 * aspect - my, p2x = o.x2 - mx, p2y = o.y2 * aspect - my;
                    // Beyond the ray through W1 (away from W2) or beyond the ray through W2.
                    if (turn * cross(ax, ay, p1x, p1y) < -kOut * la && turn * cross(ax, ay, p2x, p2y) < -kOut * la)
                        return true;
                    if (turn * cross(bx, by, p1x, p1y) > kOut * lb && turn * cross(bx, by, p2x, p2y) > kOut * lb)
                        return true;
                    return segment_distance(mx, my / aspect, o, aspect) > far_len + kOut;
                };
                std::erase_if(near, [&](std::size_t j) { return outside(walls[j]); });
            }
            const std::size_t span_rows = rmax - rmin + 1;
            if (cand.size() <= 4 * span_rows) {
                // Few candidates: the second leg wall by wall, stopping once it cannot win.
                for (std::size_t q = 0; q < cand.size(); ++q) {
                    const std::size_t i = cand[q];
                    const double px = g.x(i % cols), py = g.y(i / cols);
                    const std::optional<Bounce> b = mirror.to(px, py);
                    if (!b) continue;
                    const double limit = cand_ub[q] - std::max(rbest[i], need[i]);
                    double loss = 0;
                    for (std::size_t j : near) {
                        if (!(loss < limit)) break;
                        if (crosses(b->qx, b->qy, px, py, walls[j])) loss += walls[j].loss_db;
                    }
                    if (loss >= limit) continue;
                    const double v = cand_ub[q] - loss;
                    if (v > rbest[i]) rbest[i] = v;
                }
                raise_lows();
                continue;
            }
            // Many candidates: the second leg's loss of all rows at once, as shadows seen from the
            // mirror source of the walls' parts on the source's side of the reflecting wall.
            const double side = cross(dx, dy, s.at.x - m.x1, sys - w1y) > 0 ? 1 : -1;
            const Window win{rmin, rmax + 1, cmin, cmax + 1};
            diff.assign(win.size(), 0.0);
            for (std::size_t j : near) {
                const WallSeg& o = walls[j];
                double ax = o.x1, ay = o.y1, bx = o.x2, by = o.y2;
                const double sa = side * cross(dx, dy, ax - m.x1, ay * aspect - w1y);
                const double sb = side * cross(dx, dy, bx - m.x1, by * aspect - w1y);
                if (sa <= 0 && sb <= 0) continue;
                if (sa < 0 || sb < 0) {
                    const double f = sa / (sa - sb);
                    const double ix = ax + f * (bx - ax), iy = ay + f * (by - ay);
                    if (sa < 0) ax = ix, ay = iy;
                    else bx = ix, by = iy;
                }
                add_shadow(g, mxu, myu, ax, ay, bx, by, o.loss_db, win, diff,
                           [&](std::size_t c, std::size_t r) {
                               const std::optional<Bounce> b = mirror.to(g.x(c), g.y(r));
                               return b && crosses(b->qx, b->qy, g.x(c), g.y(r), o);
                           });
            }
            integrate(win, diff);
            for (std::size_t q = 0; q < cand.size(); ++q) {
                const std::size_t i = cand[q];
                const double v = cand_ub[q] - diff[win.at(i / cols, i % cols)];
                if (v > rbest[i]) rbest[i] = v;
            }
            raise_lows();
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (rbest[i] == kLowest) continue;
            const double v = power_sum(d[i], rbest[i]) + (s.offset ? (*s.offset)[i] : 0.0);
            if (v > best[i]) best[i] = v;
        }
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(clamp_level(best[i]));
    return out;
}

// Below −95 dBm a pale grey, otherwise the colour of the scale.
constexpr razad_shared::rssi::Rgb kBelowScale{216, 220, 225};

std::array<double, 3> scale_rgb(double v, const razad_shared::rssi::RgbScale& scale) {
    const razad_shared::rssi::Rgb c = v < -95 ? kBelowScale : scale(static_cast<float>(v));
    return {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

double distance(double x1, double y1, double x2, double y2, double aspect) {
    const double dx = x1 - x2, dy = aspect * (y1 - y2);
    return std::sqrt(dx * dx + dy * dy);
}

double power_sum(double a, double b) {
    const double hi = std::max(a, b), lo = std::min(a, b);
    // 10 log10(10^(hi/10) (1 + 10^((lo − hi)/10))), without overflow for large levels.
    return hi + 10 * std::log10(1 + std::pow(10.0, (lo - hi) / 10));
}

bool crosses(double ax, double ay, double bx, double by, const WallSeg& w) {
    const double ex = w.x2 - w.x1, ey = w.y2 - w.y1;
    if (!(cross(ex, ey, ax - w.x1, ay - w.y1) * cross(ex, ey, bx - w.x1, by - w.y1) < 0)) return false;
    const double px = bx - ax, py = by - ay;
    return cross(px, py, w.x2 - ax, w.y2 - ay) * cross(px, py, w.x1 - ax, w.y1 - ay) < 0;
}

double wall_loss(double ax, double ay, double bx, double by, std::span<const WallSeg> walls) {
    double sum = 0;
    for (const WallSeg& w : walls)
        if (crosses(ax, ay, bx, by, w)) sum += w.loss_db;
    return sum;
}

double simulate(const Source& source, double l0, double slope, double x, double y, std::span<const WallSeg> walls,
                double aspect) {
    return l0 - slope * distance(source.x, source.y, x, y, aspect) - wall_loss(source.x, source.y, x, y, walls);
}

std::vector<std::size_t> reflectors(std::span<const WallSeg> walls, double aspect, std::size_t max) {
    std::vector<std::pair<double, std::size_t>> kept;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        const double len = distance(walls[i].x1, walls[i].y1, walls[i].x2, walls[i].y2, aspect);
        if (len > 0.02) kept.push_back({len, i});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> out;
    out.reserve(std::min(max, kept.size()));
    for (std::size_t k = 0; k < kept.size() && k < max; ++k) out.push_back(kept[k].second);
    return out;
}

namespace {

// The best single reflection with the wall search of a leg given: `leg(ax, ay, bx, by, reflector,
// enough)` as `leg_loss` gives it.
template <class Leg>
std::optional<double> reflected_by(const Source& source, double l0, double slope, double x, double y,
                                   std::span<const WallSeg> walls, std::span<const std::size_t> reflector_list,
                                   double aspect, Leg&& leg) {
    std::optional<double> best;
    // With no negative loss a path can only lose more than its length and reflection: one that
    // cannot beat the best so far even so is not followed through the walls. The paths that could
    // be strongest are followed first, so that most others are ruled out; the best of all is the
    // same in any order.
    const bool losses = std::all_of(walls.begin(), walls.end(), [](const WallSeg& w) { return w.loss_db >= 0; });
    // The level of a reflection: its length and the walls of both legs. Neither leg crosses the
    // reflecting wall or a wall on its line (each leg ends on that line). Sums that only grow (and
    // round upwards in step) rule a path out as soon as the walls counted so far do.
    auto reflection = [&](const Bounce& b, std::size_t w) {
        const double open = l0 - slope * b.length;
        auto beaten = [&](double legs) { return losses && best && !(open - (legs + walls[w].reflect_db) > *best); };
        const double first = leg(source.x, source.y, b.qx, b.qy, w, beaten);
        if (beaten(first)) return open - (first + walls[w].reflect_db);
        const double second = leg(b.qx, b.qy, x, y, w, [&](double sum) { return beaten(first + sum); });
        return open - (first + second + walls[w].reflect_db);
    };
    struct Open {
        double level;
        std::size_t wall;
        Bounce bounce;
    };
    std::vector<Open> open;
    bool ordered = losses;
    for (std::size_t w : reflector_list) {
        if (w >= walls.size()) continue;
        const std::optional<Bounce> b = bounce(source.x, source.y, x, y, walls[w], aspect);
        if (!b) continue;
        const double level = l0 - slope * b->length - walls[w].reflect_db;
        if (!std::isfinite(level) || !(walls[w].reflect_db >= 0)) ordered = false;
        open.push_back({level, w, *b});
    }
    if (ordered)
        std::stable_sort(open.begin(), open.end(), [](const Open& a, const Open& b) { return a.level > b.level; });
    for (const Open& o : open) {
        if (losses && walls[o.wall].reflect_db >= 0 && best && !(o.level > *best)) {
            if (ordered) break;
            continue;
        }
        const double v = reflection(o.bounce, o.wall);
        if (!best || v > *best) best = v;
    }
    return best;
}

// The modelled level with the wall searches given: `direct(ax, ay, bx, by)` as `wall_loss` gives
// it, `leg` as for `reflected_by`.
template <class Direct, class Leg>
double level_by(const Source& source, const PathModel& model, double x, double y, std::span<const WallSeg> walls,
                std::span<const std::size_t> reflector_list, double aspect, Direct&& direct, Leg&& leg) {
    const double d = model.l0 - model.slope * distance(source.x, source.y, x, y, aspect) - direct(source.x, source.y, x, y);
    const std::optional<double> r =
        reflected_by(source, model.l0, model.slope, x, y, walls, reflector_list, aspect, std::forward<Leg>(leg));
    return r ? power_sum(d, *r) : d;
}

auto every_leg(std::span<const WallSeg> walls) {
    return [walls](double ax, double ay, double bx, double by, std::size_t w, auto&& enough) {
        return leg_loss(ax, ay, bx, by, walls, w, enough);
    };
}

}  // namespace

std::optional<double> reflected(const Source& source, double l0, double slope, double x, double y,
                                std::span<const WallSeg> walls, std::span<const std::size_t> reflector_list,
                                double aspect) {
    return reflected_by(source, l0, slope, x, y, walls, reflector_list, aspect, every_leg(walls));
}

double level(const Source& source, const PathModel& model, double x, double y, std::span<const WallSeg> walls,
             std::span<const std::size_t> reflector_list, double aspect) {
    return level_by(
        source, model, x, y, walls, reflector_list, aspect,
        [walls](double ax, double ay, double bx, double by) { return wall_loss(ax, ay, bx, by, walls); },
        every_leg(walls));
}

Grid sim_grid(std::span<const SourceModel> sources, std::span<const WallSeg> walls, std::size_t cols,
              std::size_t rows, double aspect, std::size_t max_reflectors, const Stop& stop) {
    std::vector<EngineSource> in;
    in.reserve(sources.size());
    for (const auto& [s, m] : sources) in.push_back({s, m, nullptr});
    return engine(in, walls, cols, rows, aspect, max_reflectors, stop);
}

// --- Fitting ---

namespace {

// The wall searches of the model at a few points (the samples): with finite inputs a path can
// cross only the walls whose bounds meet its own. Those are looked up, in list order, so the sums
// are those of the model wall by wall.
class SampleModel {
public:
    // `finite`: whether the origins, the walls and the aspect are finite (see `finite_inputs`).
    SampleModel(std::span<const WallSeg> walls, bool finite)
        : walls_(walls), finite_(finite), boxes_(finite_ ? walls : std::span<const WallSeg>{}) {}

    // As `heatmap::wall_loss` gives it.
    double wall_loss(double ax, double ay, double bx, double by) const {
        if (!finite_ || !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
            return heatmap::wall_loss(ax, ay, bx, by, walls_);
        return direct(ax, ay, bx, by);
    }

    // As `heatmap::level` gives it.
    double level(const OriginData& o, const Sample& s, std::span<const std::size_t> refl, double aspect) const {
        if (!finite_ || !std::isfinite(s.x) || !std::isfinite(s.y))
            return heatmap::level(o.source, o.model, s.x, s.y, walls_, refl, aspect);
        auto leg = [&](double ax, double ay, double bx, double by, std::size_t w, auto&& enough) {
            double sum = 0;
            bool done = false;
            meeting(ax, ay, bx, by, [&](std::size_t j) {
                if (done || j == w || !crosses(ax, ay, bx, by, walls_[j]) || on_line_of(walls_[j], walls_[w])) return;
                sum += walls_[j].loss_db;
                done = enough(sum);
            });
            return sum;
        };
        return level_by(
            o.source, o.model, s.x, s.y, walls_, refl, aspect,
            [&](double ax, double ay, double bx, double by) { return direct(ax, ay, bx, by); }, leg);
    }

private:
    double direct(double ax, double ay, double bx, double by) const {
        double sum = 0;
        meeting(ax, ay, bx, by, [&](std::size_t j) {
            if (crosses(ax, ay, bx, by, walls_[j])) sum += walls_[j].loss_db;
        });
        return sum;
    }
    template <class F>
    void meeting(double ax, double ay, double bx, double by, F&& f) const {
        Box b;
        b.add(ax, ay);
        b.add(bx, by);
        boxes_.each_meeting(b.padded(), f);
    }
    std::span<const WallSeg> walls_;
    bool finite_;
    WallBounds boxes_;
};

// One sample seen from its origin: the distance and the level it would have had without walls.
struct SamplePath {
    double d, l;
};

// `loss`: the wall loss of the path.
SamplePath sample_path(const Source& s, const Sample& x, double aspect, double loss) {
    return {distance(s.x, s.y, x.x, x.y, aspect), x.dbm + loss};
}

// Per source, its samples in list order; the slope and the fit both start from these.
std::vector<std::vector<SamplePath>> sample_paths(std::span<const Source> sources, std::span<const Sample> samples,
                                                  std::span<const WallSeg> walls, double aspect) {
    const SampleModel model(walls, finite_inputs({}, walls, aspect));
    std::vector<std::vector<SamplePath>> out(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        for (const Sample& x : samples)
            if (x.origin == i)
                out[i].push_back(sample_path(sources[i], x, aspect, model.wall_loss(sources[i].x, sources[i].y, x.x, x.y)));
    return out;
}

std::optional<double> pooled_slope(const std::vector<std::vector<SamplePath>>& paths) {
    double sdd = 0, sdl = 0;
    double fallback_sum = 0;
    std::size_t fallback_n = 0;
    for (const std::vector<SamplePath>& pairs : paths) {
        for (const auto& [d, l] : pairs)
            if (d > 0.01) {
                const double v = (-40 - l) / d;
                if (v > 0) fallback_sum += v, ++fallback_n;
            }
        if (pairs.size() < 2) continue;
        double md = 0, ml = 0;
        for (const auto& [d, l] : pairs) md += d, ml += l;
        md /= static_cast<double>(pairs.size());
        ml /= static_cast<double>(pairs.size());
        for (const auto& [d, l] : pairs) sdd += (d - md) * (d - md), sdl += (d - md) * (l - ml);
    }
    std::optional<double> slope;
    if (sdd > 1e-6 && -sdl / sdd > 0) slope = -sdl / sdd;
    else if (fallback_n > 0) slope = fallback_sum / static_cast<double>(fallback_n);
    if (!slope) return std::nullopt;
    return std::clamp(*slope, 1.0, 2000.0);
}

// The mean over the samples of their level without walls plus the slope's loss; none without samples.
std::optional<PathModel> fitted(std::span<const SamplePath> paths, double slope) {
    if (paths.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& [d, l] : paths) sum += l + slope * d;
    return PathModel{sum / static_cast<double>(paths.size()), slope};
}

}  // namespace

std::optional<double> mean_slope(std::span<const Source> sources, std::span<const Sample> samples,
                                 std::span<const WallSeg> walls, double aspect) {
    return pooled_slope(sample_paths(sources, samples, walls, aspect));
}

std::optional<PathModel> fit(const Source& source, std::span<const Sample* const> samples,
                             std::span<const WallSeg> walls, double aspect, double slope) {
    std::vector<SamplePath> paths;
    for (const Sample* x : samples)
        paths.push_back(sample_path(source, *x, aspect, wall_loss(source.x, source.y, x->x, x->y, walls)));
    return fitted(paths, slope);
}

std::vector<OriginData> origin_data(std::span<const Source> sources, std::span<const Sample> samples,
                                    std::span<const WallSeg> walls, double aspect, std::optional<std::size_t> only) {
    // The wall losses of the samples are found once, for the slope and the fits alike.
    const std::vector<std::vector<SamplePath>> paths = sample_paths(sources, samples, walls, aspect);
    const double slope = pooled_slope(paths).value_or(45.0);
    std::vector<OriginData> out;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (only && *only != i) continue;
        std::vector<const Sample*> own;
        for (const Sample& x : samples)
            if (x.origin == i) own.push_back(&x);
        if (const std::optional<PathModel> m = fitted(paths[i], slope)) out.push_back({std::move(own), sources[i], *m});
    }
    return out;
}

namespace {

struct Residual {
    double x, y, r;
};

// The inverse-distance correction of one origin at a cell: (Σ w r) / (w0 + Σ w).
double correction(std::span<const Residual> res, double x, double y, double aspect, double w0) {
    double num = 0, den = w0;
    for (const Residual& k : res) {
        const double dx = x - k.x, dy = aspect * (y - k.y);
        const double w = 1 / std::max(dx * dx + dy * dy, 1e-6);
        num += w * k.r;
        den += w;
    }
    return num / den;
}

#if defined(RAZAD_AVX_KERNELS)
// One sample's weights added along a row, four cells at once on processors with AVX; the same
// operations on each cell as the loops in `corrections`. Returns how many cells it did.
__attribute__((target("avx"))) std::size_t add_sample_avx(const double* xs, std::size_t cols, double x, double r,
                                                           double dy2, double* num_row, double* den_row) {
    const __m256d kx = _mm256_set1_pd(x), kr = _mm256_set1_pd(r), vdy2 = _mm256_set1_pd(dy2);
    const __m256d least = _mm256_set1_pd(1e-6), one = _mm256_set1_pd(1.0);
    std::size_t c = 0;
    for (; c + 4 <= cols; c += 4) {
        const __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(xs + c), kx);
        const __m256d w = _mm256_div_pd(one, _mm256_max_pd(least, _mm256_add_pd(_mm256_mul_pd(dx, dx), vdy2)));
        _mm256_storeu_pd(num_row + c, _mm256_add_pd(_mm256_loadu_pd(num_row + c), _mm256_mul_pd(w, kr)));
        _mm256_storeu_pd(den_row + c, _mm256_add_pd(_mm256_loadu_pd(den_row + c), w));
    }
    return c;
}

// num[i] / den[i] into num, four at once with AVX. Returns how many it did.
__attribute__((target("avx"))) std::size_t divide_avx(double* num, const double* den, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(num + i, _mm256_div_pd(_mm256_loadu_pd(num + i), _mm256_loadu_pd(den + i)));
    return i;
}

#endif

// `correction` for every cell of the lattice into `out`, sample by sample along each row (the same
// sums in the same order, but a loop the compiler can run on several cells at once).
void corrections(std::span<const Residual> res, const Lattice& g, double aspect, double w0, std::vector<double>& out,
                 std::vector<double>& den) {
    const std::size_t n = g.cols * g.rows;
    out.assign(n, 0.0);
    den.assign(n, w0);
    std::vector<double> xs(g.cols);
    for (std::size_t c = 0; c < g.cols; ++c) xs[c] = g.x(c);
    // Row by row, so that a row's sums stay in the nearest cache while every sample is added; two
    // cells at once where the processor has the vector instructions (max(1e−6, d²) as std::max
    // gives it, NaN included).
    for (std::size_t r = 0; r < g.rows; ++r)
        for (const Residual& k : res) {
            const double dy = aspect * (g.y(r) - k.y), dy2 = dy * dy;
            double* num_row = out.data() + r * g.cols;
            double* den_row = den.data() + r * g.cols;
            std::size_t c = 0;
#if defined(RAZAD_AVX_KERNELS)
            if (has_avx()) c = add_sample_avx(xs.data(), g.cols, k.x, k.r, dy2, num_row, den_row);
#endif
#if defined(__SSE2__)
            const __m128d kx = _mm_set1_pd(k.x), kr = _mm_set1_pd(k.r), vdy2 = _mm_set1_pd(dy2);
            const __m128d least = _mm_set1_pd(1e-6), one = _mm_set1_pd(1.0);
            for (; c + 2 <= g.cols; c += 2) {
                const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs.data() + c), kx);
                const __m128d w = _mm_div_pd(one, _mm_max_pd(least, _mm_add_pd(_mm_mul_pd(dx, dx), vdy2)));
                _mm_storeu_pd(num_row + c, _mm_add_pd(_mm_loadu_pd(num_row + c), _mm_mul_pd(w, kr)));
                _mm_storeu_pd(den_row + c, _mm_add_pd(_mm_loadu_pd(den_row + c), w));
            }
#endif
            for (; c < g.cols; ++c) {
                const double dx = xs[c] - k.x;
                const double w = 1 / std::max(dx * dx + dy2, 1e-6);
                num_row[c] += w * k.r;
                den_row[c] += w;
            }
        }
    std::size_t i = 0;
#if defined(RAZAD_AVX_KERNELS)
    if (has_avx()) i = divide_avx(out.data(), den.data(), n);
#endif
    for (; i < n; ++i) out[i] /= den[i];
}

}  // namespace

Grid measured_grid_by(std::span<const OriginData> origins, std::size_t cols, std::size_t rows, double aspect,
                      double radius, const ModelFn& model) {
    Grid out = empty_grid(cols, rows);
    if (origins.empty() || out.empty()) return out;
    std::vector<std::vector<Residual>> res(origins.size());
    for (std::size_t o = 0; o < origins.size(); ++o)
        for (const Sample* s : origins[o].samples)
            res[o].push_back({s->x, s->y, s->dbm - model(origins[o].source, origins[o].model, s->x, s->y)});
    const double w0 = 1 / std::max(radius * radius, 1e-6);
    const Lattice g(cols, rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            double best = kLowest;
            for (std::size_t o = 0; o < origins.size(); ++o) {
                const double v = model(origins[o].source, origins[o].model, g.x(c), g.y(r)) +
                                 correction(res[o], g.x(c), g.y(r), aspect, w0);
                if (v > best) best = v;
            }
            out[r * cols + c] = static_cast<float>(clamp_level(best));
        }
    return out;
}

Grid measured_grid(std::span<const OriginData> origins, std::span<const WallSeg> walls, std::size_t cols,
                   std::size_t rows, double aspect, double radius, std::size_t max_reflectors, const Stop& stop) {
    const std::optional<std::size_t> count = cell_count(cols, rows);
    if (!count) return {};
    if (origins.empty() || *count == 0) return Grid(*count);
    const std::vector<std::size_t> refl = reflectors(walls, aspect, max_reflectors);
    const double w0 = 1 / std::max(radius * radius, 1e-6);
    const Lattice g(cols, rows);
    const SampleModel model(walls, std::all_of(origins.begin(), origins.end(), [&](const OriginData& o) {
                                const EngineSource at{o.source, o.model, nullptr};
                                return finite_inputs({&at, 1}, walls, aspect);
                            }));
    // The corrections are exact per cell; the engine adds them to each origin's modelled level.
    std::vector<std::vector<double>> offsets(origins.size(), std::vector<double>(*count));
    std::vector<double> den;
    std::vector<EngineSource> in;
    for (std::size_t o = 0; o < origins.size(); ++o) {
        std::vector<Residual> res;
        for (const Sample* s : origins[o].samples)
            res.push_back({s->x, s->y, s->dbm - model.level(origins[o], *s, refl, aspect)});
        corrections(res, g, aspect, w0, offsets[o], den);
        in.push_back({origins[o].source, origins[o].model, &offsets[o]});
    }
    return engine(in, walls, cols, rows, aspect, max_reflectors, stop);
}

void mask_zones(Grid& grid, std::size_t cols, std::size_t rows, std::span<const razad_shared::model::IgnoreZone> zones) {
    const std::optional<std::size_t> count = cell_count(cols, rows);
    if (!count || grid.size() < *count || zones.empty()) return;
    const Lattice g(cols, rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            for (const auto& z : zones)
                if (z.contains(g.x(c), g.y(r))) {
                    grid[r * cols + c].reset();
                    break;
                }
}

// --- Colouring, iso lines, hints ---

std::vector<float> plain_values(const Grid& grid) {
    std::vector<float> out(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) out[i] = grid[i].value_or(std::numeric_limits<float>::quiet_NaN());
    return out;
}

std::vector<std::uint8_t> contour_rgba(const Grid& grid, std::size_t cols, std::size_t rows, std::int32_t threshold,
                                       std::uint8_t alpha, bool lines) {
    return contour_rgba(std::span<const float>(plain_values(grid)), cols, rows, threshold, alpha, lines);
}

std::vector<std::uint8_t> contour_rgba(std::span<const float> grid, std::size_t cols, std::size_t rows,
                                       std::int32_t threshold, std::uint8_t alpha, bool lines) {
    const std::optional<std::size_t> count = cell_count(cols, rows);
    if (!count) return {};
    std::vector<std::uint8_t> out(*count * 4, 0);
    if (grid.size() < *count) return out;
    static constexpr std::array<double, 3> kLine{51, 58, 69};
    const razad_shared::rssi::RgbScale scale(threshold);
    if (!lines) {
        // The plain colours, a row at a time; the scale's channels are whole numbers already.
        std::vector<razad_shared::rssi::Rgb> colours(cols);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::span<const float> row = grid.subspan(r * cols, cols);
            scale.colours(row, colours);
            for (std::size_t c = 0; c < cols; ++c) {
                if (std::isnan(row[c])) continue;
                const razad_shared::rssi::Rgb& colour = row[c] < -95 ? kBelowScale : colours[c];
                std::uint8_t* px = out.data() + (r * cols + c) * 4;
                px[0] = colour.r, px[1] = colour.g, px[2] = colour.b, px[3] = alpha;
            }
        }
        return out;
    }
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            const std::size_t i = r * cols + c;
            if (std::isnan(grid[i])) continue;
            const double v = grid[i];
            const std::array<double, 3> base = scale_rgb(v, scale);
            std::uint8_t* px = out.data() + i * 4;
            double p = 0;
            auto at = [&](std::size_t cc, std::size_t rr) { return grid[rr * cols + cc]; };
            constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
            auto gradient = [&](float a, float b) {
                const bool ha = !std::isnan(a), hb = !std::isnan(b);
                if (ha && hb) return (static_cast<double>(b) - a) * 0.5;
                if (ha) return v - a;
                if (hb) return static_cast<double>(b) - v;
                return 0.0;
            };
            const double gx = gradient(c > 0 ? at(c - 1, r) : kNone, c + 1 < cols ? at(c + 1, r) : kNone);
            const double gy = gradient(r > 0 ? at(c, r - 1) : kNone, r + 1 < rows ? at(c, r + 1) : kNone);
            const double gr = std::sqrt(gx * gx + gy * gy);
            if (gr > 1e-4) {
                double dist = kInf;
                for (float l : kIsoLevels) dist = std::min(dist, std::fabs(v - l));
                p = std::clamp(1.2 - dist / gr, 0.0, 1.0);
            }
            for (std::size_t ch = 0; ch < 3; ++ch)
                px[ch] = static_cast<std::uint8_t>(std::clamp(std::round(base[ch] + (kLine[ch] - base[ch]) * p), 0.0, 255.0));
            px[3] = static_cast<std::uint8_t>(std::min(alpha + 60 * p, 255.0));
        }
    return out;
}

std::vector<IsoLine> contour_lines(const Grid& grid, std::size_t cols, std::size_t rows) {
    return contour_lines(std::span<const float>(plain_values(grid)), cols, rows);
}

namespace {

// Per cell the number of iso levels at or below its value; 7 for a cell without value.
std::vector<std::uint8_t> level_bands(std::span<const float> grid) {
    std::vector<std::uint8_t> out(grid.size());
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi32(7);
    for (; i + 4 <= grid.size(); i += 4) {
        const __m128 v = _mm_loadu_ps(grid.data() + i);
        __m128i n = _mm_setzero_si128();
        for (float l : kIsoLevels) n = _mm_sub_epi32(n, _mm_castps_si128(_mm_cmple_ps(_mm_set1_ps(l), v)));
        const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(v, v));
        n = _mm_or_si128(_mm_andnot_si128(nan, n), _mm_and_si128(nan, none));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(n, n), _mm_setzero_si128());
        const std::int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out.data() + i, &four, 4);
    }
#endif
    for (; i < grid.size(); ++i) {
        std::uint8_t n = 0;
        for (float l : kIsoLevels) n += l <= grid[i];
        out[i] = std::isnan(grid[i]) ? 7 : n;
    }
    return out;
}

}  // namespace

std::vector<IsoLine> contour_lines(std::span<const float> grid, std::size_t cols, std::size_t rows) {
    std::vector<IsoLine> out;
    for (float l : kIsoLevels) out.push_back({l, {}});
    const std::optional<std::size_t> count = cell_count(cols, rows);
    if (!count || grid.size() < *count || cols < 2 || rows < 2) return out;
    const float fc = static_cast<float>(cols), fr = static_cast<float>(rows);
    // A level crosses a square only when it lies above its lowest and at most at its highest corner,
    // so only where the corners hold different numbers of levels at or below them.
    const std::vector<std::uint8_t> bands = level_bands(grid.first(*count));
    auto square = [&](std::size_t j, std::size_t k) {
        const float tl = grid[j * cols + k], tr = grid[j * cols + k + 1], br = grid[(j + 1) * cols + k + 1],
                    bl = grid[(j + 1) * cols + k];
        if (std::isnan(tl) || std::isnan(tr) || std::isnan(br) || std::isnan(bl)) return;
        const float lo = std::min(std::min(tl, tr), std::min(br, bl)), hi = std::max(std::max(tl, tr), std::max(br, bl));
        const float kf = static_cast<float>(k), jf = static_cast<float>(j);
        for (IsoLine& iso : out) {
            const float L = iso.level;
            if (!(lo < L && L <= hi)) continue;
            std::array<std::array<float, 2>, 4> pts;
            std::size_t n = 0;
            auto edge = [&](float a, float b, auto&& place) {
                if ((L <= a) != (L <= b)) pts[n++] = place((L - a) / (b - a));
            };
            edge(tl, tr, [&](float f) { return std::array{(kf + 0.5f + f) / fc, (jf + 0.5f) / fr}; });
            edge(tr, br, [&](float f) { return std::array{(kf + 1.5f) / fc, (jf + 0.5f + f) / fr}; });
            edge(br, bl, [&](float f) { return std::array{(kf + 1.5f - f) / fc, (jf + 1.5f) / fr}; });
            edge(bl, tl, [&](float f) { return std::array{(kf + 0.5f) / fc, (jf + 1.5f - f) / fr}; });
            if (n >= 2) iso.segments.push_back({pts[0], pts[1]});
            if (n == 4) iso.segments.push_back({pts[2], pts[3]});
        }
    };
    for (std::size_t j = 0; j + 1 < rows; ++j) {
        const std::uint8_t* top = bands.data() + j * cols;
        const std::uint8_t* bottom = top + cols;
        std::size_t k = 0;
#if defined(__SSE2__)
        // Sixteen squares at a time: only those whose corners differ are looked at, in order.
        for (; k + 17 <= cols; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
            const __m128i same = _mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k + 1))),
                              _mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k)))),
                _mm_cmpeq_epi8(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k + 1))));
            for (unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xffffu; differ != 0;
                 differ &= differ - 1)
                square(j, k + static_cast<std::size_t>(std::countr_zero(differ)));
        }
#endif
        for (; k + 1 < cols; ++k)
            if (top[k] != top[k + 1] || top[k] != bottom[k] || top[k] != bottom[k + 1]) square(j, k);
    }
    return out;
}

std::vector<RepeaterHint> repeater_hints(std::span<const Sample> samples, std::int32_t threshold, double aspect,
                                         double radius) {
    std::vector<const Sample*> good;
    const std::int64_t t = threshold;
    for (const Sample& s : samples)
        if (s.dbm >= t + 6) good.push_back(&s);
    std::vector<RepeaterHint> out;
    if (good.empty()) return out;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (!(s.dbm < t)) continue;
        const Sample* g = nullptr;
        double gd = kInf;
        for (const Sample* c : good) {
            const double d = distance(c->x, c->y, s.x, s.y, aspect);
            if (!g || d < gd) g = c, gd = d;
        }
        const double px = g->x + 0.4 * (s.x - g->x), py = g->y + 0.4 * (s.y - g->y);
        const bool near = std::any_of(out.begin(), out.end(), [&](const RepeaterHint& h) {
            return distance(h.x, h.y, px, py, aspect) <= radius;
        });
        if (!near) out.push_back({px, py, i});
    }
    return out;
}

}  // namespace razad_planer::heatmap
