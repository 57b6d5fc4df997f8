#pragma once
// The outside port-sharing tool played by a scripted system: which files exist, what each program
// run answers, what a download gives; it records every run.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/stick/splitter.h"
#include "platform/clock.h"

namespace razad_test {

inline const std::string kTool = "C:\\Program Files\\FabulaTech\\Serial Port Splitter\\SPSCmd.exe";
inline const std::string kTool86 = "C:\\Program Files (x86)\\FabulaTech\\Serial Port Splitter\\SPSCmd.exe";

struct Started {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const Started&) const = default;
};

// A system whose files, programs and downloads are scripted; it records what was run.
class FakeSystem final : public veriroz_razad::splitter::System {
public:
    std::set<std::string> files;
    std::deque<razad_platform::Result<veriroz_razad::splitter::ProcessOutput>> answers;  // one per run, in order
    razad_platform::Result<std::string> body = razad_platform::fail("kein Netz");
    razad_platform::Result<std::string> stored = std::string("/tmp/veriroz-razad-splitter/serial-port-splitter.msi");
    bool tool_after_install = false;
    std::vector<Started> runs;
    std::vector<std::string> removed, downloads;

    bool is_file(const std::string& path) const override { return files.count(path) > 0; }
    razad_platform::Result<veriroz_razad::splitter::ProcessOutput> run(const std::string& program, const std::vector<std::string>& args) override {
        runs.push_back({program, args});
        if (tool_after_install && program == "powershell") files.insert(kTool);
        if (answers.empty()) return veriroz_razad::splitter::ProcessOutput{};
        auto a = std::move(answers.front());
        answers.pop_front();
        return a;
    }
    razad_platform::Result<std::string> download(const std::string& path) override {
        downloads.push_back(path);
        return body;
    }
    razad_platform::Result<std::string> store(const std::string&, const std::string&) override { return stored; }
    void remove(const std::string& path) override { removed.push_back(path); }
};

// A splitter on a scripted system.
struct Scripted {
    FakeSystem sys;
    razad_platform::ManualClock clock;
    veriroz_razad::splitter::Splitter sp{sys, clock};
};

}  // namespace razad_test
