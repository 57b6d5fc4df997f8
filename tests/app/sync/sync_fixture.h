#pragma once
// The sync calls against the loopback server: a server with two users, a client, the transfer
// progress, a temporary APPDATA for the settings, and helpers to build projects and read what the
// server saw.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/api/api.h"
#include "app/api/transfer.h"
#include "app/sync/api_sync.h"
#include "basis/settings.h"
#include "shared/json.h"
#include "shared/json_read.h"
#include "support/api_server.h"
#include "support/support.h"

namespace razad_test {

namespace model = razad_shared::model;

inline model::Wall wall(std::string id, double x1, std::optional<std::string> floor = std::nullopt) {
    model::Wall w;
    w.id = std::move(id);
    w.x1 = x1;
    w.x2 = 1;
    w.y2 = 0.5;
    w.floor_id = std::move(floor);
    return w;
}
inline model::MeasurementPoint point(std::string id, std::string label, double x = 0.5) {
    model::MeasurementPoint p;
    p.id = std::move(id);
    p.label = std::move(label);
    p.x = x;
    p.y = 0.25;
    return p;
}
inline model::IgnoreZone zone(std::string id, double x2 = 1) {
    model::IgnoreZone z;
    z.id = std::move(id);
    z.x2 = x2;
    z.y2 = 1;
    return z;
}
inline model::Floor floor(std::string id, std::string name, bool has_plan = false) {
    model::Floor f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.has_plan = has_plan;
    return f;
}

// A record as the server keeps it.
template <class T>
nlohmann::json as_json(const T& value) {
    return nlohmann::json::parse(razad_shared::json::compact(value));
}

class SyncServer : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "Richtig-Passwort-1";

    void SetUp() override {
        server.add_user({"u-1", "anna", kPassword, "Anna Muster", "technician", std::nullopt});
        server.add_user({"u-2", "ben", kPassword, "Ben Keller", "technician", std::nullopt});
        auto c = veriroz_razad::api::make_client();
        ASSERT_TRUE(c);
        client.emplace(std::move(*c));
        set_delta_sync(true);
    }

    veriroz_razad::api::Session session(const std::string& user = "anna") {
        veriroz_razad::api::Session s;
        s.base = server.base();
        s.token = server.token_for(user);
        s.user.id = user == "anna" ? "u-1" : "u-2";
        s.user.username = user;
        s.user.display_name = user == "anna" ? "Anna Muster" : "Ben Keller";
        s.api_version = 24;
        return s;
    }
    static void set_delta_sync(bool on) {
        razad_basis::settings::Settings s;
        s.delta_sync = on;
        razad_basis::settings::Settings::save(s);
    }
    // "METHOD path" of every request the server saw since the last call.
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const Seen& r : server.seen()) out.push_back(r.method + " " + r.path);
        server.clear_seen();
        return out;
    }
    // A project on the server with these lists; returns its id.
    std::string add_project(const std::string& id, const model::Project& lists) {
        model::Project p = lists;
        p.id = id;
        if (p.name.empty()) p.name = "Haus " + id;
        p.created_at = p.updated_at = "2025-01-01T00:00:00Z";
        return server.add_project(as_json(p));
    }
    // The project as the server has it now.
    model::Project on_server(const std::string& id) {
        auto p = server.project(id);
        EXPECT_TRUE(p) << id;
        auto read = razad_shared::json::from_text<model::Project>(p ? p->dump() : "{}");
        return read.value_or(model::Project{});
    }

    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string()};
    ApiServer server;
    std::optional<veriroz_razad::http::Client> client;
    veriroz_razad::api::Progress progress = veriroz_razad::transfer::TransferProgress::create();
};

}  // namespace razad_test
