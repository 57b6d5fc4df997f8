/*
 * Corrects the prior attenuation of wall types from the gap between measured and modelled levels.
 * `learn` first picks the types with enough usable samples, then sums one equation system over all
 * of them, has `solve` find a correction in dB per type, and adds it to the prior within limits.
 * Row and column i of the system belong to entry i of the picked types throughout.
 */
#include "shared/walllearn.h"

#include <algorithm>
#include <cmath>

namespace razad_shared::walllearn {

namespace {

constexpr std::uint32_t min_samples = 20;
constexpr double ridge = 5.0;
constexpr double residual_limit = 15.0;

// A sample whose numbers cannot enter the sums (a NaN residual, a weight that is not finite) would
// spoil every learned value; it is left out.
bool usable(const WallSample& s) {
    // An infinite residual passes, because `learn` clamps it to ±15 dB; a NaN would survive that
    // clamp.
    return !std::isnan(s.residual_db) &&
           std::all_of(s.crossings.begin(), s.crossings.end(), [](const auto& c) { return std::isfinite(c.second); });
}

}  // namespace

std::optional<std::vector<double>> solve(std::vector<std::vector<double>> m) {
    const std::size_t n = m.size();
    for (std::size_t t = 0; t < n; ++t) {
        std::size_t pivot = t;
        for (std::size_t r = t + 1; r < n; ++r)
            if (std::abs(m[r][t]) >= std::abs(m[pivot][t])) pivot = r;
        // Written as a negation so that a NaN pivot also ends here.
        if (!(std::abs(m[pivot][t]) >= 1e-12)) return std::nullopt;
        std::swap(m[pivot], m[t]);
        for (std::size_t k = 0; k < n; ++k) {
            if (k == t) continue;
            double factor = m[k][t] / m[t][t];
            // Starts at column t because the pivot row is already zero to its left. Rows above the
            // pivot are cleared too, so no back substitution is needed.
            for (std::size_t j = t; j <= n; ++j) m[k][j] -= factor * m[t][j];
        }
    }
    std::vector<double> result(n);
    for (std::size_t i = 0; i < n; ++i) result[i] = m[i][n] / m[i][i];
    return result;
}

std::vector<WallLearned> learn(std::span<const WallSample> samples, std::span<const Prior> priors) {
    if (samples.empty() || priors.empty()) return {};

    struct Learnable {
        const Prior* prior;
        std::uint32_t count;
    };
    std::vector<Learnable> types;
    for (const Prior& prior : priors) {
        if (!std::isfinite(prior.second) || prior.second < 0) continue;
        std::uint32_t count = 0;
        for (const WallSample& s : samples) {
            if (!usable(s)) continue;
            // Adds at most 1 per sample, however many of its crossings name the type.
            count += std::any_of(s.crossings.begin(), s.crossings.end(),
                                 [&](const auto& c) { return c.first == prior.first && c.second > 0; });
        }
        if (count >= min_samples) types.push_back({&prior, count});
    }
    if (types.empty()) return {};

    const std::size_t n = types.size();
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 1, 0.0));
    std::vector<double> x(n);
    for (const WallSample& s : samples) {
        if (!usable(s)) continue;
        std::fill(x.begin(), x.end(), 0.0);
        for (const auto& [id, weight] : s.crossings)
            for (std::size_t i = 0; i < n; ++i)
                if (types[i].prior->first == id) x[i] += weight;
        if (std::all_of(x.begin(), x.end(), [](double v) { return v == 0; })) continue;
        double y = std::clamp(s.residual_db, -residual_limit, residual_limit);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) m[i][j] += x[i] * x[j];
            // Subtracted because a level below the model (negative residual) means more
            // attenuation. With one type, 20 samples of weight 1 and residual -5 give 100 here and
            // 20 + 5 on the diagonal: a correction of +4 dB.
            m[i][n] -= x[i] * y;
        }
    }
    // Pulls corrections towards 0 and keeps the system solvable when two types are only ever
    // crossed together.
    for (std::size_t i = 0; i < n; ++i) m[i][i] += ridge;

    auto corrections = solve(std::move(m));
    if (!corrections) return {};

    std::vector<WallLearned> learned;
    learned.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        double prior = types[i].prior->second;
        // A prior of 12 can move within 6 to 18; the outer limit lifts a prior of 0 to 0.5.
        double value = std::max(std::clamp(prior + (*corrections)[i], 0.5 * prior, 1.5 * prior), 0.5);
        if (std::isnan(value)) value = 0.5;
        learned.push_back(WallLearned{types[i].prior->first, value, types[i].count});
    }
    return learned;
}

}  // namespace razad_shared::walllearn
