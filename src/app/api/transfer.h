#pragma once
// Counted transfers: the shared progress of the one running upload or download (lock-free
// counters the UI thread reads without waiting), the upload body that counts what the HTTP client
// takes, the download reader that counts and refuses oversized answers, byte-count texts, and the
// download of a large answer into a file through a ".part" file.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/api/http.h"
#include "platform/result.h"

namespace veriroz_razad::transfer {

using razad_platform::Result;

enum class TransferKind { Upload, Download };

// A copy of the counters of a running transfer.
struct TransferSnapshot {
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // 0: not known
    TransferKind kind = TransferKind::Download;
    bool all_sent = false;
};

class TransferProgress;

// Exists while a transfer runs; dropping it sets the progress idle.
class TransferGuard {
public:
    explicit TransferGuard(std::shared_ptr<TransferProgress> progress) : progress_(std::move(progress)) {}
    TransferGuard(TransferGuard&&) noexcept = default;
    TransferGuard& operator=(TransferGuard&&) = delete;
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;
    ~TransferGuard();

private:
    std::shared_ptr<TransferProgress> progress_;
};

// The progress of the one running transfer, shared by the API worker and the UI thread. Each field
// is one atomic; a snapshot may mix two moments (the display caps the fraction at 1).
class TransferProgress : public std::enable_shared_from_this<TransferProgress> {
public:
    static std::shared_ptr<TransferProgress> create() { return std::make_shared<TransferProgress>(); }

    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint8_t> state{0};  // 0 idle, 1 upload, 2 download
    std::atomic<bool> all_sent{false};

    // Starts a transfer: done 0, the given total, all_sent false, the kind's state.
    TransferGuard begin(TransferKind kind, std::uint64_t expected);
    // The counters while a transfer runs; none while idle.
    std::optional<TransferSnapshot> snapshot() const;
};

// The body of an upload, counted as the HTTP client pulls it.
class ProgressReader final : public http::BodySource {
public:
    ProgressReader(std::string bytes, std::shared_ptr<TransferProgress> progress);
    Result<std::size_t> read(char* out, std::size_t n) override;
    // Starting again (a redirect or a new connection) counts from 0 again.
    bool rewind() override;
    std::optional<std::uint64_t> length() const override { return bytes_.size(); }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
    std::shared_ptr<TransferProgress> progress_;
    std::uint64_t remaining_;
};

// The whole body of `response`, read in pieces of 64 KiB, each added to `counter`. Fails with
// "Antwort grösser als erlaubt" as soon as more than `limit` bytes arrive, or with the client's
// error text; what was read is then dropped.
Result<std::string> read_with_progress(http::Response& response, std::atomic<std::uint64_t>& counter,
                                       std::uint64_t limit);

// "1,5 MB" from 1,048,576 bytes on (one decimal, decimal comma), else kilobytes rounded up ("2 KB").
std::string format_size(std::uint64_t bytes);

// Sends `call` and stores the answer's body in `target` through "<target stem>.part" beside it,
// which replaces the target only when complete. Success: "Sicherung gespeichert: {path} ({:.1} MB)".
Result<std::string> download_to(http::Client& client, http::Call call, const std::filesystem::path& target);

// The path a download to `target` is written to until it is complete.
std::filesystem::path part_path(const std::filesystem::path& target);

}  // namespace veriroz_razad::transfer
