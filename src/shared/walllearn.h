#pragma once
// Learning the attenuation of wall types from measured samples by regularised least squares, and
// the records in which learned values travel between the program and the server.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/json.h"

namespace razad_shared::walllearn {

// One measured sample: the wall types crossed between point and origin, each with its weight
// (the sum of the crossed walls' thickness factors), and measured minus modelled level in dB.
struct WallSample {
    std::vector<std::pair<std::string, double>> crossings;
    double residual_db = 0;
};

// A wall-type id with its prior attenuation in dB.
using Prior = std::pair<std::string, double>;

// The learned attenuation of one wall type.
struct WallLearned {
    std::string type_id;
    double db = 0;  // at the reference thickness of the type's base material
    std::uint32_t samples = 0;

    bool operator==(const WallLearned&) const = default;
    static constexpr std::string_view json_name = "WallLearned";
    template <class R = WallLearned>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("type_id", &R::type_id, required),
                          field("db", &R::db, required),
                          field("samples", &R::samples, required)};
    }
};

// The upload of one floor's learned values (written only).
struct WallReport {
    std::string floor_id;
    std::vector<WallLearned> list;

    template <class R = WallReport>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("floor_id", &R::floor_id), field("list", &R::list)};
    }
};

// One state of a wall type's history on the server (read only).
struct LearnPoint {
    std::string day;  // year and month are its first two "-" parts
    double db = 0;
    std::uint32_t samples = 0;

    bool operator==(const LearnPoint&) const = default;
    static constexpr std::string_view json_name = "LearnPoint";
    template <class R = LearnPoint>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("day", &R::day, required),
                          field("db", &R::db, required),
                          field("samples", &R::samples, required)};
    }
};

// The server's history of one wall type (read only).
struct LearnHistory {
    std::string type_id;
    std::optional<double> start_db;
    std::vector<LearnPoint> points;

    bool operator==(const LearnHistory&) const = default;
    static constexpr std::string_view json_name = "LearnHistory";
    template <class R = LearnHistory>
    static constexpr auto json_fields() {
        using namespace razad_shared::json;
        return std::tuple{field("type_id", &R::type_id, required),
                          field("start_db", &R::start_db),
                          field("points", &R::points, required)};
    }
};

// Solves the n × (n+1) system (coefficients, right-hand column) by Gauss-Jordan elimination with
// partial pivoting and gives right-hand / diagonal per row; none when a pivot is below 1e-12.
std::optional<std::vector<double>> solve(std::vector<std::vector<double>> matrix);

// The learned attenuation of each prior's type that at least 20 samples cross, in prior order;
// empty when nothing can be learned. Priors that are negative or not finite are not learned.
std::vector<WallLearned> learn(std::span<const WallSample> samples, std::span<const Prior> priors);

}  // namespace razad_shared::walllearn
