// A seeded random simulation of project sync: three users edit one project through kept copies,
// checked-out copies and online saves, check in, push, merge, go offline and back and restart from
// their offline stores, while the server refuses, drops and delays answers and mixes the order of
// its change lists. Every other check-in and push meets one failure at a request of its sequence
// chosen at random: refused before the server does anything, or done by the server and then
// answered 500 or not at all. After every step:
// - every copy reads back from its store as it is held;
// - no accepted edit is lost: each element on the server has the value last accepted for it, or a
//   value a client tried to upload and still holds unacknowledged;
// - every conflict is visible as a mark: each element both sides changed comes back marked;
// - an acknowledged upload leaves the client's own edits on the server, or another value under a
//   conflict mark, or a value of others that came after the client's value reached the server:
//   nothing comes back that the client itself removed or replaced;
// - a client that has just synced holds exactly the server's element hashes.
// A checked-out copy that lost its lock and cannot be merged goes through the upload check, as the
// program opens it: the user compares the copy with the server's state element by element and keeps
// what they changed themselves.
// A run is repeatable from its seed; a failing seed is printed. RAZAD_SIM_SEEDS ("1-500") and
// RAZAD_SIM_STEPS run the long simulation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/sync/api_sync.h"
#include "app/sync/integration.h"
#include "app/sync/sync_fixture.h"
#include "platform/clock.h"

namespace api = veriroz_razad::api;
namespace delta = razad_shared::delta;
namespace integration = veriroz_razad::integration;
namespace offline = veriroz_razad::offline;
using namespace razad_test;
using delta::ElemKind;

namespace {

using Key = std::pair<ElemKind, std::string>;
// Element key → hash; a missing key is a missing element.
using State = std::map<Key, std::string>;

State state_of(const model::Project& p) {
    auto h = delta::elem_hashes(p.walls, p.points, p.zones, p.floors, p.devices);
    return State(h.begin(), h.end());
}

std::string text_of(const Key& k) {
    static const char* kinds[] = {"wall", "point", "zone", "floors", "devices"};
    return std::string(kinds[static_cast<int>(k.first)]) + " " + k.second;
}

struct Client {
    std::string user;
    api::Session online;
    bool offline = false;
    std::optional<veriroz_razad::http::Client> http;
    std::optional<offline::OfflineStore> store;
    std::optional<offline::OfflineProject> copy;
    // Elements changed here since the copy was taken or last uploaded.
    std::set<Key> edited;
    // Values that may have reached the server without an acknowledged upload.
    std::map<Key, std::set<std::string>> attempted;
    // A lock this client may hold without a copy (a check-out whose answer was lost).
    bool maybe_locked = false;
    // The upload check was put off ("Später") until the program starts again.
    bool later = false;
};

class Simulation {
public:
    Simulation(std::uint32_t seed, const std::filesystem::path& dir) : seed_(seed), rng_(seed), faults_rng_(seed ^ 0x9e3779b9u) {
        server_.add_user({"u-1", "anna", "pw", "Anna", "technician", std::nullopt});
        server_.add_user({"u-2", "ben", "pw", "Ben", "technician", std::nullopt});
        server_.add_user({"u-3", "cara", "pw", "Cara", "technician", std::nullopt});
        model::Project p;
        p.id = kProject;
        p.name = "Simulation";
        p.created_at = p.updated_at = "2025-01-01T00:00:00Z";
        p.floors = {floor("eg", "EG", true), floor("og", "OG")};
        for (int i = 0; i < 6; ++i) p.walls.push_back(wall("w" + std::to_string(i), 0.1 * i, i % 2 ? "og" : "eg"));
        for (int i = 0; i < 4; ++i) p.points.push_back(point("p" + std::to_string(i), "M" + std::to_string(i), 0.2 * i));
        p.zones = {zone("z0")};
        server_.add_project(as_json(p));
        server_.set_shuffle(seed);
        server_.set_faults([this](const Seen&) { return fault(); });
        accepted_ = state_of(p);
        int n = 0;
        for (const char* user : {"anna", "ben", "cara"}) {
            Client c;
            c.user = user;
            c.online.base = server_.base();
            c.online.token = server_.token_for(user);
            c.online.user.id = "u-" + std::to_string(++n);
            c.online.user.display_name = user;
            c.online.api_version = 24;
            auto http = api::make_client();
            if (!http) throw std::runtime_error(http.error());
            c.http.emplace(std::move(*http));
            c.store.emplace(dir / user);
            clients_.push_back(std::move(c));
        }
    }

    // Runs `steps` random steps; false after the first broken invariant (reported).
    bool run(int steps) {
        for (step_ = 0; step_ < steps; ++step_) {
            Client& c = clients_[pick(clients_.size())];
            act(c);
            if (!check()) return false;
        }
        return settle();
    }

private:
    static constexpr const char* kProject = "p-sim";

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    Fault fault() {
        Fault f;
        if (planned_) {
            // One failure at the chosen request of a check-in or push, none at the others.
            if (planned_->at-- == 0) f.kind = planned_->kind;
            return f;
        }
        if (!faults_on_) return f;
        double r = std::uniform_real_distribution<double>(0, 1)(faults_rng_);
        if (r < 0.06)
            f.kind = Fault::Refuse;
        else if (r < 0.11)
            f.kind = Fault::Drop;
        else if (r < 0.14)
            f.delay = std::chrono::milliseconds(1 + static_cast<int>(faults_rng_() % 3));
        return f;
    }

    api::Session session(const Client& c) const {
        api::Session s = c.online;
        if (c.offline) s.base = "http://127.0.0.1:" + std::to_string(dead_port_);
        return s;
    }

    bool report(const std::string& what) {
        std::string recent;
        for (std::size_t i = log_.size() > 40 ? log_.size() - 40 : 0; i < log_.size(); ++i) recent += "\n  " + log_[i];
        ADD_FAILURE() << "seed " << seed_ << ", step " << step_ << ": " << what << "\nlast steps:" << recent;
        return false;
    }
    void note(const Client& c, const std::string& what) {
        log_.push_back(std::to_string(step_) + " " + c.user + (c.offline ? " (offline)" : "") + ": " + what);
    }
    template <class T>
    std::string outcome(const razad_platform::Result<T>& r) {
        return r ? std::string("ok") : "failed: " + r.error();
    }

    State server_state() {
        auto p = server_.project(kProject);
        auto read = razad_shared::json::from_text<model::Project>(p->dump());
        if (!read) throw std::runtime_error(read.error());
        return state_of(*read);
    }

    void save_copy(Client& c) {
        if (!c.store->save(*c.copy)) throw std::runtime_error("copy not saved");
    }

    // --- What a user does ---

    void act(Client& c) {
        // The upload check opens by itself while online; the user decides or puts it off.
        if (c.copy && c.copy->push_problem && !c.offline && !c.later) return upload_check(c, true);
        int r = static_cast<int>(pick(100));
        if (c.copy) {
            if (r < 40) return edit(c);
            if (r < 60) return check_in(c);
            if (r < 68 && !c.copy->cached) return push(c);
            if (r < 74 && c.copy->cached) return marks(c);
        } else {
            if (r < 20) return take(c, true);
            if (r < 32) return take(c, false);
            if (r < 52) return online_save(c);
            if (r < 58 && c.maybe_locked) return unlock(c);
        }
        if (r < 84) {
            c.offline = !c.offline;
            note(c, c.offline ? "goes offline" : "comes back");
            return;
        }
        if (r < 94) return restart(c);
        (void)api::list_projects(*c.http, session(c));
    }

    // A new value of one element, or a new or removed element.
    void edit(Client& c) {
        model::Project& p = c.copy->project;
        const std::string tag = c.user + "-" + std::to_string(++edits_);
        const double value = static_cast<double>(edits_) / 100000.0;
        switch (pick(7)) {
            case 0:
                if (!p.walls.empty()) {
                    model::Wall& w = p.walls[pick(p.walls.size())];
                    w.x2 = value;
                    c.edited.insert({ElemKind::Wall, w.id});
                    break;
                }
                [[fallthrough]];
            case 1: {
                p.walls.push_back(wall("w-" + tag, value, "eg"));
                c.edited.insert({ElemKind::Wall, p.walls.back().id});
                break;
            }
            case 2:
                if (!p.walls.empty()) {
                    std::size_t i = pick(p.walls.size());
                    c.edited.insert({ElemKind::Wall, p.walls[i].id});
                    p.walls.erase(p.walls.begin() + static_cast<long>(i));
                }
                break;
            case 3:
                if (!p.points.empty()) {
                    model::MeasurementPoint& pt = p.points[pick(p.points.size())];
                    pt.label = "M " + tag;
                    c.edited.insert({ElemKind::Point, pt.id});
                } else {
                    p.points.push_back(point("p-" + tag, tag));
                    c.edited.insert({ElemKind::Point, p.points.back().id});
                }
                break;
            case 4:
                if (!p.points.empty() && chance(0.5)) {
                    std::size_t i = pick(p.points.size());
                    c.edited.insert({ElemKind::Point, p.points[i].id});
                    p.points.erase(p.points.begin() + static_cast<long>(i));
                } else {
                    p.zones.push_back(zone("z-" + tag, 0.5 + value / 10));
                    c.edited.insert({ElemKind::Zone, p.zones.back().id});
                }
                break;
            case 5:
                if (!p.floors.empty()) {
                    p.floors[pick(p.floors.size())].name = "Etage " + tag;
                    c.edited.insert({ElemKind::Floors, ""});
                    c.copy->floors_changed = true;
                }
                break;
            case 6: {
                model::FoundDevice d;
                d.id = "D" + std::to_string(edits_);
                d.count = 1;
                p.devices.push_back(d);
                c.edited.insert({ElemKind::Devices, ""});
                c.copy->devices_changed = true;
                break;
            }
        }
        c.copy->floor_changed = true;
        p.updated_at = razad_platform::now_utc();
        save_copy(c);
        std::string keys;
        for (const Key& k : c.edited) keys += " " + text_of(k);
        note(c, "edit, changed:" + keys);
    }

    // A kept copy (`kept`) or a check-out.
    void take(Client& c, bool kept) {
        if (kept) {
            auto got = api::fetch_copy(*c.http, progress_, session(c), kProject, {}, false);
            note(c, "kept copy " + outcome(got) + (got && got->base_seq ? " seq " + std::to_string(*got->base_seq) : ""));
            if (!got) return;
            offline::OfflineProject copy;
            copy.project = got->project;
            copy.cached = true;
            copy.client_api = 24;
            copy.set_base(got->base_seq);
            c.copy = std::move(copy);
        } else {
            auto got = api::check_out(*c.http, progress_, session(c), kProject);
            note(c, "check-out " + outcome(got));
            if (!got) {
                c.maybe_locked = c.maybe_locked || !c.offline;
                return;
            }
            offline::OfflineProject copy;
            copy.project = got->project;
            copy.client_api = 24;
            copy.set_base(got->base_seq);
            c.copy = std::move(copy);
            c.maybe_locked = false;  // the lock belongs to the copy now
        }
        c.edited.clear();
        save_copy(c);
        synced(c, kept ? "kept copy" : "check-out");
    }

    void unlock(Client& c) {
        auto s = session(c);
        veriroz_razad::http::Call call(veriroz_razad::http::Method::Delete, *api::lock_url(s, kProject));
        call.bearer = s.token;
        auto done = api::send_json<model::Project>(*c.http, std::move(call));
        note(c, "unlock " + outcome(done));
        if (done) c.maybe_locked = false;
    }

    // The elements both sides changed since the copy's base, as the marks must show them.
    std::set<Key> conflicts(const Client& c, const State& server) {
        std::set<Key> out;
        if (!c.copy->base_seq) return out;
        State b;
        // An element the user kept in the upload check although the server lacked it is new from here.
        for (const auto& [kind, id, hash] : c.copy->base_hashes)
            if (hash != offline::kKeptHere) b[{kind, id}] = hash;
        const State local = state_of(c.copy->project);
        auto at = [](const State& s, const Key& k) {
            auto it = s.find(k);
            return it == s.end() ? std::string("-") : it->second;
        };
        for (const Key& k : c.edited) {
            const std::string srv = at(server, k), mine = at(local, k);
            auto tried = c.attempted.find(k);
            std::set<std::string> sent;
            if (tried != c.attempted.end()) sent = tried->second;
            // The server holding a value the client sent is the client's own change, not one of
            // others; an element new from this client that others changed since is theirs to
            // change, unless the client changed it again after it went up.
            if (sent.count(srv)) continue;
            sent.erase("-");
            if (at(b, k) == "-" && sent == std::set<std::string>{mine}) continue;
            if (at(b, k) != srv && srv != mine && mine != at(b, k)) out.insert(k);
        }
        return out;
    }

    bool marked(const std::vector<delta::Mark>& marks, const std::set<Key>& expected) {
        for (const Key& k : expected) {
            bool found = std::any_of(marks.begin(), marks.end(), [&](const delta::Mark& m) {
                return m.kind == k.first && m.id == k.second && m.change == delta::Mark::Conflict;
            });
            if (!found) return report("conflict without a mark: " + text_of(k));
        }
        return true;
    }

    // Half of the check-ins and pushes meet one failure at a request chosen among the first nine
    // (a check-in of a kept copy sends lock, delta, floors, four lists and unlock), the other half
    // the random faults.
    void plan_failure() {
        planned_.reset();
        if (!faults_on_ || faults_rng_() % 2) return;
        static constexpr Fault::Kind kinds[] = {Fault::Refuse, Fault::FailAfter, Fault::Drop};
        planned_ = Planned{static_cast<int>(faults_rng_() % 9), kinds[faults_rng_() % 3]};
    }
    std::string planned_text() const {
        if (!planned_) return "";
        static const char* names[] = {"", "refused", "lost", "answered 500"};
        return std::string(" (") + names[planned_->kind] + " request " + std::to_string(planned_->at) + ")";
    }

    // Records the values an upload may leave on the server before its answer is known; the copy
    // notes them too and is saved before it goes up, as the program does.
    void attempting(Client& c) {
        if (c.copy->note_sent()) save_copy(c);
        const State local = state_of(c.copy->project);
        for (const Key& k : c.edited) {
            auto it = local.find(k);
            c.attempted[k].insert(it == local.end() ? std::string("-") : it->second);
        }
    }
    // An acknowledged upload: the client's changed elements, and those where it won a marked
    // conflict, are the accepted values now. Where the merge gave an element another value than
    // the client's, a conflict mark shows it, or the client's value had reached the server before
    // (`before`: what it had tried to upload until this call) and others changed it since.
    using Tried = std::map<Key, std::set<std::string>>;
    bool accepted(Client& c, const std::vector<delta::Mark>& marks, const Tried& before) {
        const State local = state_of(c.copy->project), server = server_state();
        auto at = [](const State& st, const Key& k) {
            auto it = st.find(k);
            return it == st.end() ? std::string("-") : it->second;
        };
        bool ok = true;
        std::set<Key> taken = c.edited;
        for (const delta::Mark& m : marks)
            if (m.change == delta::Mark::Conflict) taken.insert({m.kind, m.id});
        for (const Key& k : taken) {
            const std::string now = at(server, k);
            const std::string mine = at(local, k);
            auto mark = std::find_if(marks.begin(), marks.end(), [&](const delta::Mark& m) {
                return m.kind == k.first && m.id == k.second && m.change == delta::Mark::Conflict;
            });
            auto tried = before.find(k);
            const bool reached = tried != before.end() && tried->second.count(mine);
            if (c.edited.count(k) && now != mine && mark == marks.end() && !reached)
                ok = report(c.user + ": the edit of " + text_of(k) + " went up as " + now + " instead of " + mine +
                            " without a conflict mark");
            if (now == "-")
                accepted_.erase(k);
            else
                accepted_[k] = now;
        }
        c.edited.clear();
        c.attempted.clear();
        return ok;
    }

    void check_in(Client& c) {
        const State server = server_state();
        // A checked-out copy is merged only when it lost its lock; the marks of a kept copy's merge
        // must name every element both sides changed.
        const std::set<Key> expected = c.copy->cached ? conflicts(c, server) : std::set<Key>{};
        const auto before = c.attempted;
        attempting(c);
        std::optional<std::string> created;
        std::vector<delta::Mark> marks;
        plan_failure();
        const std::string failure = planned_text();
        auto done = api::check_in(*c.http, progress_, session(c), *c.copy, {}, created, marks);
        planned_.reset();
        note(c, std::string(c.copy->cached ? "check-in of a kept copy" : "check-in") + failure + " " + outcome(done) +
                    ", " + std::to_string(marks.size()) + " marks");
        if (!done) {
            // Failed after its merge: the conflicts are marked all the same.
            if (!marks.empty()) marked(marks, expected);
            refused(c, done.error());
            return;
        }
        if (!marked(marks, expected) || !accepted(c, marks, before)) return;
        c.store->remove(kProject);
        c.copy.reset();
    }

    void push(Client& c) {
        const auto before = c.attempted;
        attempting(c);
        plan_failure();
        const std::string failure = planned_text();
        auto done = api::push_changes(*c.http, progress_, session(c), *c.copy, {});
        planned_.reset();
        note(c, "push" + failure + " " + outcome(done));
        if (!done) refused(c, done.error());
        if (!done || !accepted(c, {}, before)) return;
        c.copy->uploaded();
        save_copy(c);
    }

    // A copy that cannot go up as it is goes to the upload check, as the program records it.
    void refused(Client& c, const std::string& why) {
        if (!api::no_base_to_merge(why)) return;
        c.copy->push_problem = why;
        c.later = false;
        save_copy(c);
    }

    // The upload check: the server's state is fetched, and the user goes through the rows it shows,
    // keeping their own version of what they changed and the server's of everything else, and
    // uploads; or puts it off, also when the server's state does not come.
    void upload_check(Client& c, bool may_put_off) {
        auto s = session(c);
        std::optional<std::uint64_t> seq;
        auto server = api::load_project(*c.http, s, kProject, seq);
        integration::Integration check = integration::Integration::create(
            c.copy->project, "Der Server hat den letzten Upload abgelehnt: " + *c.copy->push_problem);
        if (!server || (may_put_off && chance(0.2))) {
            c.later = true;
            note(c, "upload check: later" + (server ? std::string() : ", " + outcome(server)));
            return;
        }
        check.set_server(*server, seq);
        using integration::Choice;
        auto elem = [](integration::Kind k) {
            if (k == integration::Kind::Wall) return ElemKind::Wall;
            return k == integration::Kind::Point ? ElemKind::Point : ElemKind::Zone;
        };
        std::string chosen;
        for (const auto& shown : check.view().rows) {
            integration::Row& row = check.rows[shown.index];
            // Mine: my version, or gone when I removed it; else the server's, or gone when others
            // removed it.
            if (c.edited.count({elem(row.kind), row.id}))
                row.choice = shown.local ? Choice::Local : Choice::Discard;
            else
                row.choice = shown.server ? Choice::Server : Choice::Discard;
            static const char* names[] = {"lokal", "Server", "verwerfen"};
            chosen += " " + row.id + "=" + names[static_cast<int>(row.choice)];
        }
        if (!check.view().main_enabled) {
            c.later = true;
            note(c, "upload check: cannot upload");
            return;
        }
        auto done = check.carry_out({integration::IntegrationAction::Upload{check.merge_for_upload()}}, c.store);
        note(c, "upload check:" + chosen + ": " + done.status);
        if (done.saved) c.copy = std::move(*done.saved);
    }

    void marks(Client& c) {
        if (!c.copy->base_seq) return;
        const std::set<Key> expected = conflicts(c, server_state());
        auto got = api::delta_marks(*c.http, session(c), *c.copy);
        if (got) marked(*got, expected);
    }

    // An editor saving straight to the server: loads the project, changes one wall, saves.
    void online_save(Client& c) {
        faults_on_ = false;
        auto s = session(c);
        auto p = razad_shared::json::from_text<model::Project>(server_.project(kProject)->dump());
        if (!c.offline && p && !p->walls.empty()) {
            const State before = server_state();
            model::Wall& w = p->walls[pick(p->walls.size())];
            w.y1 = static_cast<double>(++edits_) / 100000.0;
            auto saved = api::save_floor_plan(*c.http, s, kProject, std::nullopt, p->walls, p->points, p->devices, p->zones);
            note(c, "online save of wall " + w.id + " " + outcome(saved));
            if (saved) {
                const State after = server_state();
                for (const auto& [k, h] : after)
                    if (!before.count(k) || before.at(k) != h) accepted_[k] = h;
            }
        }
        faults_on_ = true;
    }

    // The program starts again: the copy comes back from the store.
    void restart(Client& c) {
        note(c, "restart");
        c.later = false;
        std::vector<offline::OfflineProject> listed = c.store->list();
        if (listed.size() > 1) throw std::runtime_error("more than one copy");
        std::optional<offline::OfflineProject> read;
        if (!listed.empty()) read = listed.front();
        if (read != c.copy) report(c.user + ": the copy does not come back from the store as it was");
        c.copy = std::move(read);
    }

    // A client that has just synced holds the server's elements.
    void synced(const Client& c, const char* what) {
        if (state_of(c.copy->project) != server_state()) report(c.user + " after " + what + ": elements differ from the server's");
    }

    // --- Invariants ---

    bool check() {
        if (const char* trace = std::getenv("RAZAD_SIM_TRACE")) {
            Key k{ElemKind::Wall, trace};
            auto at = [&](const State& st) {
                auto it = st.find(k);
                return it == st.end() ? std::string("-") : it->second.substr(0, 6);
            };
            std::string line = "server " + at(server_state()) + " accepted " + at(accepted_);
            for (const Client& c : clients_) {
                line += " | " + c.user;
                if (!c.copy) continue;
                State b;
                for (const auto& [kind, id, hash] : c.copy->base_hashes) b[{kind, id}] = hash;
                line += " copy " + at(state_of(c.copy->project)) + " base " + at(b) + (c.copy->cached ? " kept" : " out") +
                        " seq " + (c.copy->base_seq ? std::to_string(*c.copy->base_seq) : "-");
            }
            log_.push_back("      " + line);
        }
        for (const Client& c : clients_) {
            if (!c.copy) continue;
            auto read = c.store->load(kProject);
            if (!read || *read != *c.copy) return report(c.user + ": the copy does not read back");
        }
        const State server = server_state();
        std::set<Key> keys;
        for (const auto& [k, h] : server) keys.insert(k);
        for (const auto& [k, h] : accepted_) keys.insert(k);
        for (const Key& k : keys) {
            auto it = server.find(k);
            const std::string now = it == server.end() ? "-" : it->second;
            auto acc = accepted_.find(k);
            if (now == (acc == accepted_.end() ? "-" : acc->second)) continue;
            bool pending = std::any_of(clients_.begin(), clients_.end(), [&](const Client& c) {
                auto a = c.attempted.find(k);
                return a != c.attempted.end() && a->second.count(now);
            });
            if (!pending)
                return report("lost edit: " + text_of(k) + " is " + now + " on the server, neither the accepted value " +
                              (acc == accepted_.end() ? "-" : acc->second) + " nor one being uploaded");
        }
        return !::testing::Test::HasFailure();
    }

    // Without faults everyone comes online, checks in and takes a fresh copy: all agree with the
    // server, which holds every accepted edit.
    bool settle() {
        faults_on_ = false;
        for (int round = 0; round < 3; ++round) {
            for (Client& c : clients_) {
                c.offline = false;
                // A lock left behind by a failed check-out or check-in goes, as the user would lift it.
                if (!c.copy || c.copy->cached) unlock(c);
                c.later = false;
                if (c.copy && c.copy->push_problem) upload_check(c, false);
                if (c.copy) check_in(c);
                if (!check()) return false;
            }
        }
        for (Client& c : clients_)
            if (c.copy) return report(c.user + " cannot check in");
        if (server_state() != accepted_) return report("the server does not hold the accepted edits");
        for (Client& c : clients_) {
            take(c, true);
            if (!c.copy) return report(c.user + " gets no copy");
        }
        return !::testing::Test::HasFailure();
    }

    std::uint32_t seed_;
    std::mt19937 rng_;
    std::mt19937 faults_rng_;
    bool faults_on_ = true;
    // The failure planned for the running check-in or push: at the `at`-th request from now.
    struct Planned {
        int at;
        Fault::Kind kind;
    };
    std::optional<Planned> planned_;
    int step_ = 0;
    int edits_ = 0;
    ApiServer server_;
    unsigned short dead_port_ = closed_port();
    std::vector<Client> clients_;
    State accepted_;
    std::vector<std::string> log_;
    api::Progress progress_ = veriroz_razad::transfer::TransferProgress::create();
};

class SyncSimulation : public SyncServer {
protected:
    bool run(std::uint32_t seed, int steps) {
        TempDir stores;
        Simulation sim(seed, stores.path());
        return sim.run(steps);
    }
};

TEST_F(SyncSimulation, Seeds) {
    for (std::uint32_t seed : {1u, 2u, 3u})
        if (!run(seed, 300)) break;
}

// Seeds that once failed: a stale merge after a partial upload, a lock lifted by another user, a
// checked-out copy that lost its lock and was merged, a conflict won after a push, a copy without
// base that lost its lock, a lock left behind by a failed check-in, a wall that came back after a
// check-in had uploaded it and failed and the user had removed it, a copy without base whose own
// check-in gave its lock back unanswered and whose later edits went up only after the upload check.
TEST_F(SyncSimulation, FixedCases) {
    const std::pair<std::uint32_t, int> cases[] = {{4u, 400}, {6u, 400}, {7u, 400}, {134u, 400},
                                                   {336u, 400}, {575u, 400}, {13u, 400}, {236u, 1000}};
    for (const auto& [seed, steps] : cases)
        if (!run(seed, steps)) break;
}

TEST_F(SyncSimulation, LongRun) {
    const char* seeds = std::getenv("RAZAD_SIM_SEEDS");
    if (!seeds) GTEST_SKIP() << "RAZAD_SIM_SEEDS=\"first-last\" runs the long simulation";
    std::uint32_t first = 1, last = 1;
    std::istringstream in(seeds);
    char dash = 0;
    in >> first >> dash >> last;
    const char* steps = std::getenv("RAZAD_SIM_STEPS");
    const int n = steps ? std::atoi(steps) : 1000;
    for (std::uint32_t seed = first; seed <= std::max(first, last); ++seed)
        if (!run(seed, n)) break;
}

}  // namespace
