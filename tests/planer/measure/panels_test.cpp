// The screens of the measuring work: the sender list's rules and favourites, and real frames of
// the side panel, the point panel, the readings window, the chart and the manual entry window.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "../editor/editor.h"
#include "basis/settings.h"
#include "planer/editor/lib.h"
#include "planer/measure/measure.h"
#include "support/headless.h"

namespace razad_test {
namespace {

using namespace std::chrono_literals;
using razad_planer::FloorPlanEditor;
using razad_planer::ManualEntry;
using razad_planer::MeasureState;
using razad_planer::SenderEntry;
using razad_planer::SenderSort;
using model::DeviceCategory;
namespace measure = razad_planer::measure;

SenderEntry sender(std::string id, std::int32_t best, std::uint8_t rorg = 0xA5,
                   DeviceCategory cat = DeviceCategory::Unknown) {
    SenderEntry s;
    s.id = std::move(id);
    s.best_dbm = s.last_dbm = best;
    s.rorg = rorg;
    s.category = cat;
    return s;
}

std::vector<std::string> ids(MeasureState& st, std::string_view search = {}, std::int32_t threshold = -85) {
    std::vector<std::string> out;
    for (std::size_t i : measure::visible_senders(st, search, threshold)) out.push_back(st.senders[i].id);
    return out;
}

TEST(SenderList, SearchFiltersAndChoice) {
    EXPECT_EQ(measure::reduce_search("05 81-a2c3"), "0581A2C3");
    EXPECT_EQ(measure::reduce_search(" ä -"), "");
    EXPECT_TRUE(measure::offers_choice("0581A2C3", std::nullopt));
    EXPECT_FALSE(measure::offers_choice("0581A2C3", std::string("0581A2C3")));
    EXPECT_FALSE(measure::offers_choice("0581A2C3F", std::nullopt));
    EXPECT_FALSE(measure::offers_choice("0581A2CG", std::nullopt));

    MeasureState st;
    st.senders = {sender("0581A2C3", -60), sender("FEFF0001", -86, 0xF6), sender("01000001", -85, 0xD2, DeviceCategory::Button)};
    EXPECT_EQ(ids(st, "05 81-a2c3"), std::vector<std::string>{"0581A2C3"});
    EXPECT_EQ(ids(st, "taster"), (std::vector<std::string>{"FEFF0001", "01000001"}));
    EXPECT_TRUE(ids(st, "Präsenz").empty());
    EXPECT_EQ(ids(st, "ä").size(), 3u);
    st.above_threshold = true;
    EXPECT_EQ(ids(st).size(), 2u) << "−85 shown, −86 hidden";
    st.above_threshold = false;
    st.senders[0].per_path = {0, 0, 4};
    st.hop_filter = 2;
    EXPECT_EQ(ids(st), std::vector<std::string>{"0581A2C3"});
    st.hop_filter = 0;
    EXPECT_TRUE(ids(st).empty());
    st.hop_filter.reset();
    st.rorg_filter = 0xF6;
    EXPECT_EQ(ids(st), std::vector<std::string>{"FEFF0001"});
    st.rorg_filter.reset();
    st.only_favorites = true;
    EXPECT_TRUE(ids(st).empty());
}

TEST(SenderList, SortKeepsFavouritesFirstAndRowsUnderThePointer) {
    MeasureState st;
    st.senders = {sender("FEFF0001", -50), sender("0581A2C3X", -70), sender("0581A2C3", -70), sender("01000001", -90)};
    st.favorites = std::set<std::string>{"01000001"};
    st.sort = SenderSort::Strongest;
    EXPECT_EQ(ids(st), (std::vector<std::string>{"01000001", "FEFF0001", "0581A2C3X", "0581A2C3"}));
    st.sort = SenderSort::ById;
    EXPECT_EQ(ids(st), (std::vector<std::string>{"01000001", "0581A2C3", "0581A2C3X", "FEFF0001"}));
    // While the pointer rests on the list the order stays; a new sender goes to the end.
    st.list_hovered = true;
    st.sort = SenderSort::Strongest;
    st.senders.push_back(sender("00000001", -40));
    EXPECT_EQ(ids(st), (std::vector<std::string>{"01000001", "0581A2C3", "0581A2C3X", "FEFF0001", "00000001"}));
    st.list_hovered = false;
    EXPECT_EQ(ids(st).at(1), "00000001");
    st.senders.resize(1);
    EXPECT_EQ(ids(st), std::vector<std::string>{"FEFF0001"});
    EXPECT_EQ(st.visible_order, std::vector<std::string>{"FEFF0001"});
}

HeadlessInput key(int k) {
    HeadlessInput in;
    in.keys = {k};
    return in;
}

class MeasurePanels : public EditorTest {
protected:
    FloorPlanEditor& e() { return *ed; }
    // A frame; Enter and Escape mapped as the window system's backend maps them.
    void draw(const std::function<void()>& body, HeadlessInput input = {}) {
        gui.frame(
            [&] {
                ImGui::GetIO().KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
                ImGui::GetIO().KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
                body();
            },
            std::move(input));
    }
    // The plain texts a frame of `body` shows, one a line.
    std::string shown(const std::function<void()>& body) {
        std::string out;
        draw([&] {
            ImGui::LogToBuffer();
            body();
            out = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return out;
    }
    Headless gui;
};

TEST_F(MeasurePanels, FavouritesGoToTheSettingsInOrder) {
    e().toggle_favorite("FEFF0001");
    e().toggle_favorite("0581A2C3");
    EXPECT_EQ(razad_basis::settings::Settings::load().sender_favorites,
              (std::vector<std::string>{"0581A2C3", "FEFF0001"}));
    EXPECT_TRUE(fresh().is_favorite("feff0001"));
    e().toggle_favorite("FEFF0001");
    e().toggle_favorite("0581A2C3");
    EXPECT_EQ(razad_basis::settings::Settings::load().sender_favorites, std::vector<std::string>{});
    EXPECT_FALSE(e().is_favorite("FEFF0001"));
}

// The sender list under "Neueste zuerst" in scripted frames, the pointer aiming at a row while
// telegrams arrive: rows keep still while the pointer is on the list (also in the frame it gets
// there) and while a button pressed in the list is held; the click selects the row it was aimed at.
class SenderRows : public MeasurePanels {
protected:
    void SetUp() override {
        MeasurePanels::SetUp();
        e().measure->favorites = std::set<std::string>{};
        for (const char* id : {"0000000A", "0000000B", "0000000C"}) hear(id);  // newest first: C, B, A
        frame(away);
        frame(away);  // the list takes the height of its rows
        ImGuiWindow* rows = list();
        ASSERT_TRUE(rows);
        // Where the rows' id labels are, found by pointing at them: a column through the labels,
        // then the middle of each label along it.
        const ImRect box = rows->InnerRect;
        for (float x = box.Min.x; x < box.Max.x && !x_; x += 3) {
            frame({x, box.Min.y + 8});
            if (under()) x_ = x + 6;
        }
        std::vector<std::pair<std::string, std::array<float, 2>>> runs;
        for (float y = box.Min.y; y < box.Max.y; ++y) {
            frame({x_, y});
            const auto at = under();
            if (!at) continue;
            if (runs.empty() || runs.back().first != *at) runs.push_back({*at, {y, y}});
            runs.back().second[1] = y;
        }
        for (const auto& [id, span] : runs) row_y.push_back((span[0] + span[1]) / 2);
        ASSERT_EQ(row_y.size(), 3u);
        frame(away);
        ASSERT_EQ(e().measure->visible_order, order({"0000000C", "0000000B", "0000000A"}));
    }
    static std::vector<std::string> order(std::initializer_list<const char*> ids) { return {ids.begin(), ids.end()}; }
    // A telegram of the sender: it becomes the newest.
    void hear(const std::string& id) {
        clock.advance(1s);
        SenderEntry* s = nullptr;
        for (SenderEntry& x : e().measure->senders)
            if (x.id == id) s = &x;
        if (!s) s = &e().measure->senders.emplace_back(sender(id, -60));
        s->last_seen = clock.now();
    }
    void frame(ImVec2 mouse, bool down = false) {
        HeadlessInput in;
        in.mouse = mouse;
        in.mouse_down = down;
        draw([&] { e().measure_panel(); }, in);
    }
    ImGuiWindow* list() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string_view(w->Name).find("##sender_rows") != std::string_view::npos) return w;
        return nullptr;
    }
    // The sender whose id label the pointer is over in the frame just drawn.
    std::optional<std::string> under() {
        ImGuiWindow* rows = list();
        for (const SenderEntry& s : e().measure->senders) {
            const ImGuiID row = ImHashStr(s.id.c_str(), 0, rows->ID);
            if (ImGui::GetCurrentContext()->HoveredId == ImHashStr(s.id.c_str(), 0, row)) return s.id;
        }
        return std::nullopt;
    }
    ImVec2 row(std::size_t i) const { return {x_, row_y.at(i)}; }

    const ImVec2 away{5, 5};
    std::vector<float> row_y;
    float x_ = 0;
};

TEST_F(SenderRows, RowsKeepStillWhileAimedAtAndWhileTheButtonIsHeld) {
    // The pointer rests on the bottom row: a telegram of another sender moves nothing.
    frame(row(2));
    hear("0000000A");
    frame(row(2));
    EXPECT_EQ(e().measure->visible_order, order({"0000000C", "0000000B", "0000000A"}));
    // Pressed there; telegrams while the button is held, also after the pointer slipped off the list.
    frame(row(2), true);
    hear("0000000B");
    frame(row(2), true);
    EXPECT_EQ(e().measure->visible_order, order({"0000000C", "0000000B", "0000000A"}));
    hear("0000000D");
    frame(away, true);
    EXPECT_EQ(e().measure->visible_order, order({"0000000C", "0000000B", "0000000A", "0000000D"}));
    frame(row(2), true);
    frame(row(2));
    EXPECT_EQ(e().measure->selected, "0000000A") << "the row the pointer was on";
    // The pointer leaves: the next frame shows the newest first again.
    frame(away);
    frame(away);
    EXPECT_EQ(e().measure->visible_order, order({"0000000D", "0000000B", "0000000A", "0000000C"}));
}

TEST_F(SenderRows, APressInTheFrameThePointerArrivesHitsTheRowAsItWasShown) {
    // While the pointer was away, "A" became the newest; it comes onto the top row in the same frame
    // as the pointer, which presses at once on the top row it saw: "C".
    hear("0000000A");
    frame(row(0), true);
    frame(row(0));
    EXPECT_EQ(e().measure->selected, "0000000C");
    frame(away);
    frame(away);
    EXPECT_EQ(e().measure->visible_order, order({"0000000A", "0000000C", "0000000B"}));
}

TEST_F(MeasurePanels, SidePanelAndPointPanelDrawEveryState) {
    model::Project p = project();
    model::MeasurementPoint origin = point_on("f1", "o1", 0.8, 0.2);
    origin.kind = model::PointKind::Origin;
    origin.label = "U1";
    model::MeasurementPoint mp = point_on("f1", "m1", 0.2, 0.2);
    mp.ensure_measurement("o1", "0180A1B2", model::CaptureMode::Single);
    mp.record_telegram(0, model::RepeaterLevel::Original, std::vector<std::int32_t>{-67, -70, -72}, 3, 1'700'000'000'000);
    mp.measurements[0].log_manual(model::RepeaterLevel::Level1, 64, 1'700'000'001'000, "Anna");
    mp.ensure_measurement(std::nullopt, std::nullopt, model::CaptureMode::Continuous);
    p.points = {origin, mp};
    e().load_project(p);
    e().measure->senders = {sender("0180A1B2", -67, 0xF6, DeviceCategory::Button)};
    e().measure->senders[0].energy = 80;
    e().selection = razad_planer::Selection{razad_planer::Selection::Kind::Point, 1};
    e().start_capture("m1", 1);  // on the other measurement: not this tab's capture
    for (std::size_t shown : {0u, 1u, 7u}) {
        e().measure->shown_measurement = shown;
        draw([&] { e().side_body(true); });
        draw([&] { e().side_body(false); });
    }
    EXPECT_EQ(e().measure->shown_measurement, 1u) << "an index from another point is held to this one's";
    e().measure->readings_target = razad_planer::MeasurementRef{"m1", 0};
    draw([&] { e().readings_window(); });
    EXPECT_TRUE(e().measure->readings_target);
    e().measure->readings_target->measurement = 5;
    draw([&] { e().readings_window(); });
    EXPECT_FALSE(e().measure->readings_target) << "a measurement that is gone closes the window";

    // The capture status ends a passed deadline before it is drawn.
    e().start_capture("m1", 0);
    e().measure->capture->deadline = clock.now() + 5s;
    draw([&] { e().measure_panel(); });
    EXPECT_TRUE(e().measure->capture);
    clock.advance(5s);
    draw([&] { e().measure_panel(); });
    EXPECT_FALSE(e().measure->capture);
}

TEST(MeasureChart, MappingAndHoverText) {
    std::vector<model::TimelineSample> tl(3);
    tl[0].t = tl[1].t = tl[2].t = 5000;
    tl[0].dbm = -30;
    tl[1].dbm = -120;
    tl[2].dbm = -60;
    tl[2].hop = 1;
    const ImRect plot{{0, 0}, {110, 55}};
    const measure::ChartMap map = measure::chart_map(tl);
    EXPECT_EQ(map.span, 1.0);
    EXPECT_EQ(map.at(plot, tl[0]).y, 0.0f);
    EXPECT_EQ(map.at(plot, tl[1]).y, 55.0f);
    EXPECT_EQ(map.at(plot, tl[2]).x, 0.0f);
    tl[2].t = 2000;  // older than the first: offset 0
    EXPECT_EQ(measure::chart_map(tl).span, 1.0);
    EXPECT_EQ(measure::chart_hover_text(tl[1], 0), "-120 dBm · Original · 1 Sub. · 0.0 s");
    model::TimelineSample manual;
    manual.subtels = 0;
    manual.dbm = -64;
    manual.hop = 2;
    EXPECT_EQ(measure::chart_hover_text(manual, 1.25), "-64 dBm · Repeater L2 · 0 Sub. · 1.2 s");
    EXPECT_EQ(measure::nearest_sample(tl, plot, {0, 20}), 2u);
    EXPECT_FALSE(measure::nearest_sample({}, plot, {0, 0}));
}

TEST_F(MeasurePanels, ManualEntryStoresOnTheMeasurementItWasOpenedFor) {
    model::Project p = project();
    model::MeasurementPoint a = point_on("f1", "a", 0.2, 0.2);
    a.ensure_measurement("o1", std::nullopt, model::CaptureMode::Continuous);
    a.ensure_measurement("o2", std::nullopt, model::CaptureMode::Continuous);
    model::MeasurementPoint b = point_on("f1", "b", 0.3, 0.2);
    p.points = {a, b};
    e().load_project(p);
    e().user_name = "Anna";

    // Opened for the first measurement of A; meanwhile another point's panel shows tab 1.
    e().manual_entry = ManualEntry{"a", "", 0};
    e().measure->shown_measurement = 1;
    draw([&] { e().manual_entry_window(); });
    EXPECT_EQ(e().manual_path, 255);
    e().manual_entry->text = "64";
    draw([&] { e().manual_entry_window(); }, key(GLFW_KEY_ENTER));
    EXPECT_TRUE(e().manual_entry) << "no path chosen: Enter does nothing";
    e().manual_path = 1;
    draw([&] { e().manual_entry_window(); });
    e().manual_entry->text = "\u2212 6 4";
    draw([&] { e().manual_entry_window(); }, key(GLFW_KEY_ENTER));
    EXPECT_FALSE(e().manual_entry);
    EXPECT_EQ(e().points[0].measurements[0].manual[1], -64);
    EXPECT_FALSE(e().points[0].measurements[1].manual[1]);
    ASSERT_EQ(e().points[0].measurements[0].timeline.size(), 1u);
    EXPECT_EQ(e().points[0].measurements[0].timeline[0].by, "Anna");
    e().undo();
    EXPECT_FALSE(e().points[0].measurements[0].manual[1]) << "one undo step";

    // A point without measurements gets one, of the hand category; Escape closes without change.
    e().manual_entry = ManualEntry{"b", "95", std::nullopt};
    draw([&] { e().manual_entry_window(); });
    draw([&] { e().manual_entry_window(); }, key(GLFW_KEY_ENTER));
    ASSERT_EQ(e().points[1].measurements.size(), 1u);
    EXPECT_EQ(e().points[1].measurements[0].manual[1], -95);
    EXPECT_EQ(e().points[1].measurements[0].category, DeviceCategory::Hand);
    e().manual_entry = ManualEntry{"b", "70", 0};
    draw([&] { e().manual_entry_window(); }, key(GLFW_KEY_ESCAPE));
    EXPECT_FALSE(e().manual_entry);
    EXPECT_EQ(e().points[1].measurements[0].manual[1], -95);
    // The point deleted while the window is open: it closes.
    e().manual_entry = ManualEntry{"gone", "", 0};
    draw([&] { e().manual_entry_window(); });
    EXPECT_FALSE(e().manual_entry);
}

// A point placed without a sender and given its value in the window "Messwert": neither the
// inspector nor the status line says any more that it has none.
TEST_F(MeasurePanels, AValueEnteredByHandIsAValue) {
    e().load_project(project());
    e().place_measurement_point(0.5, 0.5);
    ASSERT_TRUE(e().manual_entry) << "no receiver: the window opens";
    EXPECT_EQ(e().message, std::optional<std::string>("Ohne Sender: Werte rechts im Reiter unter „Von Hand“ eintragen."));
    EXPECT_NE(shown([&] { e().side_body(true); }).find("Noch keine Messwerte"), std::string::npos);

    e().manual_path = 0;
    e().manual_entry->text = "64";
    draw([&] { e().manual_entry_window(); }, key(GLFW_KEY_ENTER));
    ASSERT_FALSE(e().manual_entry);
    ASSERT_EQ(e().points[0].measurements[0].manual[0], -64);
    EXPECT_EQ(shown([&] { e().side_body(true); }).find("Noch keine Messwerte"), std::string::npos);
    EXPECT_FALSE(e().message) << "the hint to enter values by hand is done";
}

}  // namespace
}  // namespace razad_test
