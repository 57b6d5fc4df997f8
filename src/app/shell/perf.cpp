/*
 * Collects timings while the profiler is on and draws them as an overlay. Measurements passed to
 * mark and event are merged into one entry per label, and editor_ms keeps only the latest value.
 * In each frame show handles the key, adds a sample to the history, takes copies of the lists and
 * hands them to the text and graph functions. Switching on or off empties the history and both
 * lists, so every run starts fresh.
 */
#include "app/shell/perf.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/shell/repaint.h"
#include "basis/theme.h"
#include "shared/text.h"

namespace veriroz_razad::app::perf {

namespace {

// The number of frames kept, and so the span over which the means and extremes are taken.
constexpr std::size_t kHistory = 300;

std::atomic<bool> g_on{false};
std::atomic<float> g_editor_ms{0};

// Each list has its own mutex, and no function holds two of them at once, so there is no lock
// order to respect.
std::mutex g_sections_mutex;
std::vector<Section> g_sections;
std::mutex g_events_mutex;
std::vector<Event> g_events;
std::mutex g_hist_mutex;
std::deque<Sample> g_hist;

// A start that is not before now counts as 0 and never gives a negative duration.
float millis(Instant start, Instant now) {
    if (now <= start) return 0;
    return std::chrono::duration<float, std::milli>(now - start).count();
}

// A NaN on either side gives way to the other value; std::max alone would keep a NaN that came
// first.
float larger(float max, float d) {
    if (std::isnan(max)) return d;
    if (std::isnan(d)) return max;
    return std::max(max, d);
}

// Compares the text and not the pointer, since equal literals may have different addresses. The
// result is valid only until the list grows, and for a shared list only while its mutex is held.
template <class T>
T* find(std::vector<T>& list, const char* label) {
    for (T& entry : list)
        if (std::strcmp(entry.label, label) == 0) return &entry;
    return nullptr;
}

// `text` padded with blanks to `width` characters.
std::string pad(std::string_view text, std::size_t width) {
    // Counts characters because a printf width counts bytes, and an umlaut would shift the column.
    // Longer text is kept whole.
    std::string out(text);
    for (std::size_t n = razad_shared::text::char_count(text); n < width; ++n) out += ' ';
    return out;
}

template <class... A>
std::string format(const char* pattern, A... args) {
    char buf[256];
    // snprintf returns the length the full text would have had. The clamp limits it to the 255
    // bytes that fit in buf and turns an error, a negative number, into an empty string.
    int n = std::snprintf(buf, sizeof buf, pattern, args...);
    return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

struct Means {
    float interval = 0, cpu = 0, editor = 0;
};

Means means(const std::vector<Sample>& samples) {
    Means m;
    // No samples give zeros; dividing by a count of 0 would give NaN.
    if (samples.empty()) return m;
    for (const Sample& s : samples) {
        m.interval += s.interval_ms;
        m.cpu += s.cpu_ms;
        m.editor += s.editor_ms;
    }
    auto n = static_cast<float>(samples.size());
    return {m.interval / n, m.cpu / n, m.editor / n};
}

}  // namespace

namespace {

// Records one measurement under `label` in `list`: `update` changes a known entry, `make` builds a
// new one. Nothing while the profiler is off.
template <class T, class Update, class Make>
void record(std::mutex& mutex, std::vector<T>& list, const char* label, Instant start, Instant now, Update update,
            Make make) {
    // Tested before the lock, so a measurement costs one atomic read while the profiler is off.
    if (!g_on.load(std::memory_order_relaxed)) return;
    float d = millis(start, now);
    std::lock_guard lock(mutex);
    if (T* entry = find(list, label))
        update(*entry, d);
    else
        list.push_back(make(d));
}

}  // namespace

void mark(const char* label, Instant start) { mark(label, start, razad_platform::steady_clock().now()); }

void mark(const char* label, Instant start, Instant now) {
    record(
        g_sections_mutex, g_sections, label, start, now,
        [](Section& s, float d) {
            // A moving average that gives a new value a weight of 5 %: an average of 10 ms and a
            // new 30 ms give 1.5 + 9.5 = 11 ms. The first measurement sets the average directly,
            // so it does not have to climb from 0.
            s.average_ms = 0.05f * d + 0.95f * s.average_ms;
            s.max_ms = larger(s.max_ms, d);
        },
        [&](float d) { return Section{label, d, d}; });
}

void event(const char* label, Instant start) { event(label, start, razad_platform::steady_clock().now()); }

void event(const char* label, Instant start, Instant now) {
    record(
        g_events_mutex, g_events, label, start, now,
        [](Event& e, float d) {
            // Events keep a count and the last duration where sections keep an average.
            ++e.count;
            e.last_ms = d;
            e.max_ms = larger(e.max_ms, d);
        },
        [&](float d) { return Event{label, 1, d, d}; });
}

void editor_ms(float ms) { g_editor_ms.store(ms, std::memory_order_relaxed); }

bool enabled() { return g_on.load(std::memory_order_relaxed); }

void toggle() {
    g_on.store(!g_on.load());
    {
        std::lock_guard lock(g_hist_mutex);
        g_hist.clear();
    }
    {
        std::lock_guard lock(g_sections_mutex);
        g_sections.clear();
    }
    std::lock_guard lock(g_events_mutex);
    g_events.clear();
}

std::vector<Section> sections() {
    // The caller gets a copy, so the lock is not held while the list is sorted or drawn.
    std::lock_guard lock(g_sections_mutex);
    return g_sections;
}

std::vector<Event> events() {
    std::lock_guard lock(g_events_mutex);
    return g_events;
}

std::vector<Sample> samples() {
    std::lock_guard lock(g_hist_mutex);
    return {g_hist.begin(), g_hist.end()};
}

void add_sample(Sample sample) {
    std::lock_guard lock(g_hist_mutex);
    g_hist.push_back(sample);
    while (g_hist.size() > kHistory) g_hist.pop_front();
}

std::string summary_text(const std::vector<Sample>& samples, std::uint32_t hz) {
    float slowest = 0, fastest = 0;
    if (!samples.empty()) {
        // The longest interval gives the lowest rate. Intervals of 10 and 30 ms have a mean of 20
        // ms and read as 50.0 frames per second, min 33.3, max 100.0.
        auto [lo, hi] = std::minmax_element(samples.begin(), samples.end(),
                                            [](const Sample& a, const Sample& b) { return a.interval_ms < b.interval_ms; });
        fastest = lo->interval_ms;
        slowest = hi->interval_ms;
    }
    Means m = means(samples);
    // The two extremes are held at 0.1 ms or more, so neither can divide by zero.
    return format("%5.1f Bilder/s (Mittel)   min %5.1f   max %5.1f\n", 1000.0 / m.interval,
                  1000.0 / std::max(slowest, 0.1f), 1000.0 / std::max(fastest, 0.1f)) +
           format("langsamstes Bild %5.1f ms   Grenze %u Hz\n", static_cast<double>(slowest), hz) +
           format("Rechnen %5.1f ms   davon Planer %5.1f ms", static_cast<double>(m.cpu),
                  static_cast<double>(m.editor));
}

std::string table_text(const std::vector<Sample>& samples, std::vector<Section> parts,
                       const std::vector<Event>& evs) {
    float total = 0;
    // The section with this label stands for the whole update. What the mean computing time has
    // beyond it is shown as the rest: 12 ms less 9 ms leaves 3 ms. One is a plain mean and the
    // other a moving average, so the difference can drop below zero and is cut at 0.
    if (const Section* s = find(parts, "update gesamt")) total = s->average_ms;
    std::string out = format("Zeichnen/Tessellieren (Rest) %6.1f ms\n",
                             static_cast<double>(std::max(0.0f, means(samples).cpu - total)));
    // Largest average first. strong_order also ranks NaN, which a plain comparison would not, and
    // sorting needs a consistent order. Equal averages keep their order.
    std::stable_sort(parts.begin(), parts.end(), [](const Section& a, const Section& b) {
        return std::strong_order(a.average_ms, b.average_ms) > 0;
    });
    for (const Section& s : parts)
        out += pad(s.label, 20) + format(" %6.1f ms  max %6.1f\n", static_cast<double>(s.average_ms),
                                         static_cast<double>(s.max_ms));
    if (!evs.empty()) {
        out += "Ereignisse          Anzahl  letzte    max\n";
        for (const Event& e : evs)
            out += pad(e.label, 24) + format(" %4u  %6.1f  %6.1f ms\n", e.count, static_cast<double>(e.last_ms),
                                             static_cast<double>(e.max_ms));
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

NetMeter::NetMeter(const razad_platform::Clock& clock, Reader reader) : clock_(clock), reader_(std::move(reader)) {}

// Averages over the span between the oldest and the newest point kept. A new point is read at most
// once a second, however often the line is asked for, and points older than 31 s are dropped. When
// the reader gives nothing, the earlier points serve until they are too old.
std::string NetMeter::line() {
    using std::chrono::seconds;
    std::lock_guard lock(mutex_);
    Instant now = clock_.now();
    if (points_.empty() || now - points_.back().at >= seconds(1))
        if (auto counters = reader_()) points_.push_back({now, *counters});
    while (!points_.empty() && now - points_.front().at > seconds(31)) points_.pop_front();
    if (points_.empty()) return "Netzwerk: keine Angabe";
    double t = std::chrono::duration<double>(points_.back().at - points_.front().at).count();
    // A single point spans 0 s and gives no rate yet.
    if (t < 0.5) return "Netzwerk (Mittel 30 s): wird gemessen …";
    auto rate = [&](std::uint64_t first, std::uint64_t last) {
        // A counter that went backwards counts as 0; the unsigned subtraction would otherwise wrap
        // to a huge number. An increase of 3,000,000 over 30 s is 100,000 a second, shown as 100.0
        // kB/s.
        double r = last > first ? static_cast<double>(last - first) / t : 0.0;
        return r >= 1e6 ? format("%6.2f MB/s", r / 1e6) : format("%6.1f kB/s", r / 1000);
    };
    const auto& a = points_.front().counters;
    const auto& b = points_.back().counters;
    return format("Netzwerk (Mittel %.0f s)  ↓ %s  ↑ %s", std::round(t), rate(a.received, b.received).c_str(),
                  rate(a.sent, b.sent).c_str());
}

std::string net_line() {
    // Static, so that the points survive from call to call; the meter is made on the first call.
    static NetMeter meter(razad_platform::steady_clock(), [] { return razad_platform::read_net_counters(); });
    return meter.line();
}

namespace {

constexpr float kGraphWidthPt = 300, kGraphHeightPt = 90, kScaleMs = 50;

void graph(const std::vector<Sample>& hist) {
    using razad_basis::theme::pt;
    const float width = pt(kGraphWidthPt), height = pt(kGraphHeightPt), label = pt(9);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 p0 = ImGui::GetCursorScreenPos();
    ImVec2 p1{p0.x + width, p0.y + height};
    dl->AddRectFilled(p0, p1, IM_COL32(0, 0, 0, 60), 2);
    ImFont* font = razad_basis::theme::font(razad_basis::theme::Family::Monospace, 9);
    // The fractions are frame times on the 50 ms scale: 16.7 / 50 = 0.334 and 33.3 / 50 = 0.666.
    for (auto [frac, text] : {std::pair{0.334f, "60/s"}, std::pair{0.666f, "30/s"}}) {
        float y = p1.y - frac * height;
        dl->AddLine({p0.x, y}, {p1.x, y}, IM_COL32(120, 120, 120, 255), 1);
        ImVec2 size = font->CalcTextSizeA(label, FLT_MAX, 0, text);
        dl->AddText(font, label, {p1.x - 2 - size.x, y - 1 - size.y}, IM_COL32(170, 170, 170, 255), text);
    }
    auto n = static_cast<float>(hist.size());
    for (std::size_t i = 0; i < hist.size(); ++i) {
        // One pixel column per sample with the newest at the right edge; the half pixel centres
        // the line in its column.
        float x = p1.x - n + static_cast<float>(i) + 0.5f;
        const Sample& s = hist[i];
        // All three bars start at the bottom, so the later ones cover the earlier ones: the
        // interval is drawn first and the editor time last. Values above 50 ms are cut at the top.
        for (auto [v, colour] : {std::pair{s.interval_ms, IM_COL32(150, 150, 150, 255)},
                                 std::pair{s.cpu_ms, IM_COL32(245, 158, 11, 255)},
                                 std::pair{s.editor_ms, IM_COL32(59, 130, 246, 255)}})
            dl->AddLine({x, p1.y}, {x, p1.y - std::min(v, kScaleMs) / kScaleMs * height}, colour, 1);
    }
    // Drawing into the list does not move the cursor; the dummy item reserves the area so that the
    // next text lands below it.
    ImGui::Dummy({width, height});
}

}  // namespace

void show(const FrameInfo& frame, Repaint& repaint) {
    // The GLFW backend files keys under their GLFW codes.
    if (ImGui::IsKeyPressed(GLFW_KEY_F12, true)) toggle();
    // The key is handled before this return, otherwise a hidden overlay could not be switched on.
    if (!enabled()) return;
    // The interval is held at 0.1 ms or more, which keeps the mean rate from dividing by zero. A
    // missing computing time counts as 0.
    add_sample({std::max(frame.interval_s, 0.0001f) * 1000, frame.cpu_ms.value_or(0), g_editor_ms.load()});
    std::vector<Sample> hist = samples();
    // Asks for another frame each time, so the overlay keeps updating without any input.
    repaint.wake();

    ImGui::SetNextWindowPos(razad_basis::theme::pt(ImVec2{8, 40}));
    ImGui::Begin("##perf", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // Moved to the front in every frame, so windows focused since then do not cover it.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    namespace theme = razad_basis::theme;
    ImGui::PushFont(theme::font(theme::TextStyle::Monospace));
    ImGui::TextUnformatted(summary_text(hist, frame.hz).c_str());
    ImGui::TextUnformatted(net_line().c_str());
    graph(hist);
    ImGui::TextUnformatted(table_text(hist, sections(), events()).c_str());
    ImGui::PopFont();
    ImGui::TextColored(ImVec4(150 / 255.f, 150 / 255.f, 150 / 255.f, 1), "■ Abstand");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(245 / 255.f, 158 / 255.f, 11 / 255.f, 1), "■ Rechnen");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(59 / 255.f, 130 / 255.f, 246 / 255.f, 1), "■ Planer");
    ImGui::SameLine();
    ImGui::PushFont(theme::font(theme::TextStyle::Small));
    ImGui::TextUnformatted("(0–50 ms)");
    ImGui::PopFont();
    ImGui::End();
}

}  // namespace veriroz_razad::app::perf
