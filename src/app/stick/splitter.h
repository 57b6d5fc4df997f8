#pragma once
// Port sharing through the outside "Serial Port Splitter" tool (SPSCmd.exe), which lets other
// software use the stick's port at the same time. The tool exists only on Windows: on this system
// it is never installed, and nothing is downloaded or run; the logic that drives it works on a
// `System` interface so that it is the same wherever the tool exists.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/result.h"

namespace veriroz_razad::splitter {

// Whether the tool is installed, and the ports it shares ("COM5"), in order of first mention.
struct State {
    bool installed = false;
    std::vector<std::string> shared;
    bool operator==(const State&) const = default;
};

struct ProcessOutput {
    int exit_code = 0;
    std::string out;  // standard output, as bytes
};

// What port sharing needs of the operating system.
class System {
public:
    virtual ~System() = default;
    // Whether the path names an existing regular file.
    virtual bool is_file(const std::string& path) const = 0;
    // Runs the program without a console window, waits for it and captures its standard output;
    // fails with the system's text when it cannot be started.
    virtual razad_platform::Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args) = 0;
    // The installer package from the vendor's download location; fails with the transfer's text.
    virtual razad_platform::Result<std::string> download(const std::string& path) = 0;
    // Writes the package as `name` into the folder "veriroz-razad-splitter" of the temporary
    // folder (created when missing); its path, or the system's text.
    virtual razad_platform::Result<std::string> store(const std::string& name, const std::string& bytes) = 0;
    virtual void remove(const std::string& path) = 0;
};

// Port names in the tool's listing: "COM" and the digits after it, letter case ignored.
std::vector<std::string> parse_com_ports(std::string_view output);
// The port's number as the tool wants it: " COM5 " gives "5".
std::string port_number(std::string_view port);
// The PowerShell command that runs `program` with `args` with administrator rights.
std::string elevated_script(std::string_view program, std::string_view args);
// Whether a download is an installer package (at least 1,000,000 bytes, compound-file signature).
bool valid_package(std::string_view body);
// The product code in the output of a registry query for installed programs, or none.
std::optional<std::string> product_code(std::string_view reg_output);

// The tool's logic on a given system and clock.
class Splitter {
public:
    Splitter(System& system, const razad_platform::Clock& clock) : system_(system), clock_(clock) {}

    std::optional<std::string> spscmd() const;
    bool installed() const { return spscmd().has_value(); }
    // The state, at most 5 s old.
    State cached_state();
    void forget_cache();
    // Success texts, or the message of what failed.
    razad_platform::Result<std::string> share(const std::string& port);
    razad_platform::Result<std::string> unshare(const std::string& port);
    razad_platform::Result<std::string> install();
    razad_platform::Result<std::string> uninstall();
    razad_platform::Status run_elevated(const std::string& program, const std::string& args);

private:
    razad_platform::Result<std::string> share_command(const std::string& port, std::string_view command,
                                                      const std::string& success);

    struct Entry {
        razad_platform::Clock::time_point taken;
        State state;
    };
    System& system_;
    const razad_platform::Clock& clock_;
    std::mutex mutex_;
    std::optional<Entry> cache_;
};

// The vendor's download site and product page.
inline constexpr std::string_view kVendorHost = "www.fabulatech.com";
inline constexpr std::string_view kProductPage = "https://www.fabulatech.com/serial-port-splitter.html";

// The program's port sharing on this system (one process-wide cache); the functions below use it.
// The actions block and are called from a background thread; `cached_state` may be called every
// frame.
Splitter& program();
std::optional<std::string> spscmd();
bool installed();
State cached_state();
void forget_cache();
razad_platform::Result<std::string> share(const std::string& port);
razad_platform::Result<std::string> unshare(const std::string& port);
razad_platform::Result<std::string> install();
razad_platform::Result<std::string> uninstall();
razad_platform::Status run_elevated(const std::string& program, const std::string& args);

}  // namespace veriroz_razad::splitter
