#pragma once
// The frame profiler: F12 switches it on and off; while on, a panel in the top-left corner shows
// the frame rate, a graph of the last 300 frames, the average and maximum time of every named
// section of the frame, counted events and the machine's network throughput. Marks cost one
// atomic read while it is off. Any thread may mark; the panel is drawn on the UI thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/netdev.h"

namespace veriroz_razad {
class Repaint;
}

namespace veriroz_razad::app::perf {

using Instant = razad_platform::Clock::time_point;

// Records the time from `start` to now (or to `now`) under the section `label` (a text that lives
// for the whole run): the first time as average and maximum, afterwards a moving average
// (5 % new value) and the largest value.
void mark(const char* label, Instant start);
void mark(const char* label, Instant start, Instant now);
// Counts one occurrence of `label` with the time from `start` to now (or to `now`).
void event(const char* label, Instant start);
void event(const char* label, Instant start, Instant now);
// The floor-plan editor's drawing time of the latest frame in which it was drawn.
void editor_ms(float ms);

bool enabled();
// Switches the profiler on or off; either way it starts again with empty lists.
void toggle();

struct Section {
    const char* label;
    float average_ms = 0;
    float max_ms = 0;
};
struct Event {
    const char* label;
    std::uint32_t count = 0;
    float last_ms = 0;
    float max_ms = 0;
};
// One frame: time since the previous frame, CPU time of the previous frame, editor drawing time.
struct Sample {
    float interval_ms = 0;
    float cpu_ms = 0;
    float editor_ms = 0;
};

// Copies of the recorded sections (in order of first appearance), events and frame samples.
std::vector<Section> sections();
std::vector<Event> events();
std::vector<Sample> samples();
// Appends a frame sample, keeping the newest 300.
void add_sample(Sample sample);

// The summary lines of the panel from the samples and the frame-rate cap in Hz.
std::string summary_text(const std::vector<Sample>& samples, std::uint32_t hz);
// The table of the panel: the rest line, the sections by average (largest first) and the events.
std::string table_text(const std::vector<Sample>& samples, std::vector<Section> sections,
                       const std::vector<Event>& events);

// The network line: throughput averaged over up to 30 s, sampled at most once a second.
class NetMeter {
public:
    using Reader = std::function<std::optional<razad_platform::NetCounters>()>;
    NetMeter(const razad_platform::Clock& clock, Reader reader);
    std::string line();

private:
    struct Point {
        Instant at;
        razad_platform::NetCounters counters;
    };
    const razad_platform::Clock& clock_;
    Reader reader_;
    std::mutex mutex_;
    std::deque<Point> points_;
};

// The network line of the program's panel.
std::string net_line();

// What the frame loop knows about the frame for the panel.
struct FrameInfo {
    float interval_s = 0;               // time since the previous frame
    std::optional<float> cpu_ms;        // time the previous frame took to compute and draw
    std::uint32_t hz = 60;              // the frame-rate cap
};

// Once per frame: switches on F12, samples the frame and draws the panel while on (asking for the
// next frame at once, so that frames follow each other without pause).
void show(const FrameInfo& frame, Repaint& repaint);

}  // namespace veriroz_razad::app::perf
