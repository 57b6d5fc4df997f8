/*
 * Drives an outside command-line tool that shares a serial port, and installs or removes that tool
 * through msiexec. Sharing, installing and uninstalling all change the system through run_elevated
 * and then drop the cached state, whether the run worked or not, so that the next query asks the
 * tool again. The mutex guards only this cache, which lets a background job clear it while another
 * thread reads the state. The free functions at the end forward to one process-wide Splitter whose
 * System finds and runs nothing, so here the actions end in a failure text.
 */
#include "app/stick/splitter.h"

#include <algorithm>

#include "shared/text.h"

namespace veriroz_razad::splitter {

namespace text = razad_shared::text;
using razad_platform::fail;
using razad_platform::Result;
using razad_platform::Status;

namespace {

const char* const kToolPaths[] = {
    "C:\\Program Files\\FabulaTech\\Serial Port Splitter\\SPSCmd.exe",
    "C:\\Program Files (x86)\\FabulaTech\\Serial Port Splitter\\SPSCmd.exe",
};
// Installed programs are registered in the 64-bit or the 32-bit view of the registry, so uninstall
// searches both, in this order.
const char* const kUninstallKeys[] = {
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
const char* const kPackagePath = "/dists/sps/serial-port-splitter-64bit.msi";
const char* const kPackageName = "serial-port-splitter.msi";

const char* const kNotInstalled = "Serial Port Splitter ist nicht installiert.";
const char* const kRefused = "Abgebrochen oder fehlgeschlagen (Administratorrechte nötig).";
const char* const kInvalidPackage = "Download ist kein gültiges Installationspaket.";
const char* const kInstalled = "Serial Port Splitter installiert.";
const char* const kToolMissing = "Installation beendet, SPSCmd.exe aber nicht gefunden (ggf. Neustart).";
const char* const kUninstalled = "Serial Port Splitter deinstalliert (ggf. Neustart).";

constexpr auto kCacheFor = std::chrono::seconds(5);

// Inside a single-quoted PowerShell string a quote is written twice: "it's" becomes "it''s".
std::string doubled_quotes(std::string_view s) {
    std::string out;
    for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out;
}

// This system has no such tool: nothing is found, run or downloaded.
class NoTool final : public System {
public:
    // With no tool found, sharing stops before it runs anything and the state stays "not
    // installed". Installing fails at the download, and uninstalling at its first registry query.
    bool is_file(const std::string&) const override { return false; }
    Result<ProcessOutput> run(const std::string&, const std::vector<std::string>&) override {
        return fail("unter Linux nicht verfügbar");
    }
    Result<std::string> download(const std::string&) override {
        return fail("Serial Port Splitter gibt es unter Linux nicht");
    }
    Result<std::string> store(const std::string&, const std::string&) override { return fail("unter Linux nicht verfügbar"); }
    void remove(const std::string&) override {}
};

}  // namespace

// Never destroyed: a sharing job may still run on its thread while the process ends.
Splitter& program() {
    // The Splitter keeps a reference to its System, so both must live equally long. The static is
    // initialised once even when two threads arrive together.
    static Splitter* const splitter = new Splitter(*new NoTool, razad_platform::steady_clock());
    return *splitter;
}

std::vector<std::string> parse_com_ports(std::string_view output) {
    // Upper case makes "com5" and "COM5" the same port, and callers get the upper-case spelling.
    std::string upper = text::to_ascii_upper(text::utf8_lossy(output));
    std::vector<std::string> ports;
    for (std::size_t at = upper.find("COM"); at != std::string::npos; at = upper.find("COM", at + 3)) {
        std::size_t end = at + 3;
        while (end < upper.size() && upper[end] >= '0' && upper[end] <= '9') ++end;
        // "COM" without digits, as in "COMMON", is no port; the search goes on right behind it.
        // "COM3 common com12 COM3" gives COM3 and COM12.
        if (end == at + 3) continue;
        std::string name = upper.substr(at, end - at);
        if (std::find(ports.begin(), ports.end(), name) == ports.end()) ports.push_back(std::move(name));
    }
    return ports;
}

std::string port_number(std::string_view port) {
    std::string_view s = text::trim(port);
    while (s.starts_with("COM")) s.remove_prefix(3);
    while (s.starts_with("com")) s.remove_prefix(3);
    return std::string(s);
}

// Both texts go into single quotes, where PowerShell expands no variables. The script waits for
// the elevated process and passes its exit code on, which is what run_elevated judges.
std::string elevated_script(std::string_view program, std::string_view args) {
    return "$p = Start-Process -FilePath '" + doubled_quotes(program) + "' -ArgumentList '" + doubled_quotes(args) +
           "' -Verb RunAs -Wait -PassThru -WindowStyle Hidden; exit $p.ExitCode";
}

bool valid_package(std::string_view body) {
    return body.size() >= 1'000'000 && body.starts_with("\xD0\xCF\x11\xE0");
}

// Key lines of the query start with "HKEY_", and their last path part is the key's name. A line
// ending in "\Uninstall\{12AB}" gives "{12AB}"; a key with a plain name is passed over, since
// msiexec needs the code in braces.
std::optional<std::string> product_code(std::string_view reg_output) {
    std::string all = text::utf8_lossy(reg_output);
    std::string_view rest = all;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with("HKEY_")) continue;
        std::string_view trimmed = text::trim(line);
        // Without a backslash rfind gives npos, and adding 1 wraps to 0, so the whole line is
        // taken.
        std::string_view code = trimmed.substr(trimmed.rfind('\\') + 1);
        if (!code.empty() && code.starts_with('{') && code.ends_with('}')) return std::string(code);
    }
    return std::nullopt;
}

std::optional<std::string> Splitter::spscmd() const {
    for (const char* path : kToolPaths)
        if (system_.is_file(path)) return path;
    return std::nullopt;
}

// The lock is held while the tool runs, so callers arriving meanwhile wait and then use the fresh
// entry instead of starting the tool again.
State Splitter::cached_state() {
    std::lock_guard lock(mutex_);
    auto now = clock_.now();
    // Taken at 100 s, an entry serves until just before 105 s. One that seems to come from the
    // future is used as well.
    if (cache_ && (now < cache_->taken || now - cache_->taken < kCacheFor)) return cache_->state;
    State state;
    if (auto tool = spscmd()) {
        state.installed = true;
        // When the listing cannot be run, the tool still counts as installed, with no shared
        // ports, and that answer is cached too.
        if (auto listing = system_.run(*tool, {"list", "share"})) state.shared = parse_com_ports(listing->out);
    }
    cache_ = Entry{now, state};
    return state;
}

void Splitter::forget_cache() {
    std::lock_guard lock(mutex_);
    cache_.reset();
}

Status Splitter::run_elevated(const std::string& program, const std::string& args) {
    auto ran = system_.run("powershell", {"-NoProfile", "-NonInteractive", "-Command", elevated_script(program, args)});
    if (!ran) return fail("Nicht startbar: " + ran.error());
    // 3010 is the Windows Installer's code for success with a restart still needed, so it counts
    // as done.
    if (ran->exit_code == 0 || ran->exit_code == 3010) return {};
    return fail(kRefused);
}

// Looks for the tool on disk rather than in the cache. Sharing COM5 runs it with the arguments
// "share 5".
Result<std::string> Splitter::share_command(const std::string& port, std::string_view command, const std::string& success) {
    auto tool = spscmd();
    if (!tool) return fail(kNotInstalled);
    Status ran = run_elevated(*tool, std::string(command) + " " + port_number(port));
    forget_cache();
    if (!ran) return std::move(ran).take_error();
    return success;
}

Result<std::string> Splitter::share(const std::string& port) {
    return share_command(port, "share", port + " geteilt: ZODView ebenfalls mit " + port + " verbinden.");
}

Result<std::string> Splitter::unshare(const std::string& port) {
    return share_command(port, "unshare", "Teilung von " + port + " aufgehoben.");
}

Result<std::string> Splitter::install() {
    auto body = system_.download(kPackagePath);
    if (!body) return fail("Download fehlgeschlagen: " + body.error());
    // Checked before the package is stored, so a page delivered in its place is neither written to
    // disk nor run with administrator rights.
    if (!valid_package(*body)) return fail(kInvalidPackage);
    auto package = system_.store(kPackageName, *body);
    if (!package) return std::move(package).take_error();
    Status ran = run_elevated("msiexec.exe", "/i \"" + *package + "\" /qb /norestart");
    // Comes before the result is looked at, so that the package is removed after a failed
    // installation too.
    system_.remove(*package);
    forget_cache();
    if (!ran) return std::move(ran).take_error();
    // A tool still missing after the installer is a failure, not a success.
    if (!installed()) return fail(kToolMissing);
    return std::string(kInstalled);
}

Result<std::string> Splitter::uninstall() {
    std::optional<std::string> code;
    for (const char* key : kUninstallKeys) {
        auto query = system_.run("reg", {"query", key, "/s", "/f", "Serial Port Splitter", "/d"});
        // Only a query that cannot be started ends the search. One without a match just yields no
        // code, and the next key is tried.
        if (!query) return fail(kNotInstalled);
        if ((code = product_code(query->out))) break;
    }
    if (!code) return fail(kNotInstalled);
    Status ran = run_elevated("msiexec.exe", "/x " + *code + " /qb /norestart");
    forget_cache();
    if (!ran) return std::move(ran).take_error();
    return std::string(kUninstalled);
}

std::optional<std::string> spscmd() { return program().spscmd(); }
bool installed() { return program().installed(); }
State cached_state() { return program().cached_state(); }
void forget_cache() { program().forget_cache(); }
Result<std::string> share(const std::string& port) { return program().share(port); }
Result<std::string> unshare(const std::string& port) { return program().unshare(port); }
Result<std::string> install() { return program().install(); }
Result<std::string> uninstall() { return program().uninstall(); }
Status run_elevated(const std::string& tool, const std::string& args) { return program().run_elevated(tool, args); }

}  // namespace veriroz_razad::splitter
