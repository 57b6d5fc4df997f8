/*
 * Moves request and answer bodies while publishing byte counts through atomics, so that another
 * thread can show them without a lock. A caller first calls begin and keeps the returned guard.
 * ProgressReader then counts upload bytes as they are pulled, or read_with_progress adds received
 * bytes to the counter it is given, and dropping the guard sets the state back to idle.
 * download_to stands apart: it touches no progress and streams the answer through a file beside
 * the target.
 */
#include "app/api/transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/api/api.h"
#include "app/api/api_responses.h"
#include "platform/files.h"

namespace veriroz_razad::transfer {

using razad_platform::fail;

constexpr std::size_t kChunk = 65536;

TransferGuard::~TransferGuard() {
    // A moved-from guard holds a null pointer, so handing the guard on does not end the transfer
    // early.
    if (progress_) progress_->state.store(0);
}

TransferGuard TransferProgress::begin(TransferKind kind, std::uint64_t expected) {
    done.store(0);
    total.store(expected);
    all_sent.store(false);
    // The state goes last: a snapshot that sees the new kind after idle also sees the fresh
    // counters, not those of the previous transfer.
    state.store(kind == TransferKind::Upload ? 1 : 2);
    return TransferGuard(shared_from_this());
}

std::optional<TransferSnapshot> TransferProgress::snapshot() const {
    std::uint8_t s = state.load();
    if (s != 1 && s != 2) return std::nullopt;
    return TransferSnapshot{done.load(), total.load(), s == 1 ? TransferKind::Upload : TransferKind::Download,
                            all_sent.load()};
}

ProgressReader::ProgressReader(std::string bytes, std::shared_ptr<TransferProgress> progress)
    : bytes_(std::move(bytes)), progress_(std::move(progress)), remaining_(bytes_.size()) {}

Result<std::size_t> ProgressReader::read(char* out, std::size_t n) {
    std::size_t k = std::min(n, bytes_.size() - pos_);
    std::memcpy(out, bytes_.data() + pos_, k);
    pos_ += k;
    progress_->done.fetch_add(k);
    remaining_ -= std::min<std::uint64_t>(remaining_, k);
    // An empty body gets here too, on its first read with k = 0.
    if (remaining_ == 0) progress_->all_sent.store(true);
    return k;
}

bool ProgressReader::rewind() {
    pos_ = 0;
    remaining_ = bytes_.size();
    progress_->done.store(0);
    progress_->all_sent.store(false);
    return true;
}

Result<std::string> read_with_progress(http::Response& response, std::atomic<std::uint64_t>& counter,
                                       std::uint64_t limit) {
    std::vector<char> buffer(kChunk);
    std::string out;
    // Reserving only within the limit keeps a huge announced length from claiming memory. The
    // length is just a hint; the loop still checks the bytes that really arrive.
    if (auto announced = response.content_length(); announced && *announced <= limit)
        out.reserve(static_cast<std::size_t>(*announced));
    for (;;) {
        auto got = response.read(buffer.data(), buffer.size());
        if (!got) return fail(got.error());
        std::size_t n = *got;
        if (n == 0) return out;
        if (out.size() + n > limit) return fail("Antwort grösser als erlaubt");
        out.append(buffer.data(), n);
        counter.fetch_add(n);
    }
}

std::string format_size(std::uint64_t bytes) {
    char buf[48];
    double mb = static_cast<double>(bytes) / 1048576.0;
    if (mb >= 1.0) {
        std::snprintf(buf, sizeof buf, "%.1f MB", mb);
        for (char* c = buf; *c; ++c)
            if (*c == '.') *c = ',';
    } else {
        // Rounds up: 1025 bytes give 2048 / 1024 = 2 KB, 0 bytes give 0 KB. Adding 1023 cannot
        // overflow, as sizes from 1 MB on take the other branch.
        std::snprintf(buf, sizeof buf, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    }
    return buf;
}

std::filesystem::path part_path(const std::filesystem::path& target) {
    std::filesystem::path part = target;
    return part.replace_extension("part");
}

Result<std::string> download_to(http::Client& client, http::Call call, const std::filesystem::path& target) {
    auto sent = client.send(std::move(call));
    if (!sent) return fail("Verbindung fehlgeschlagen: " + sent.error());
    http::Response& response = *sent;
    if (!response.success()) return fail(api::error_parts(response).message);

    const std::filesystem::path part = part_path(target);
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) return fail("Datei nicht schreibbar: " + razad_platform::errno_text(errno));

    std::vector<char> buffer(kChunk);
    std::uint64_t copied = 0;
    std::string failure;
    for (;;) {
        auto got = response.read(buffer.data(), buffer.size());
        if (!got) {
            failure = got.error();
            break;
        }
        if (*got == 0) break;
        if (std::fwrite(buffer.data(), 1, *got, file) != *got) {
            failure = razad_platform::errno_text(errno);
            break;
        }
        copied += *got;
    }
    // Closing writes out buffered bytes, so a full disk may show up only here; an earlier failure
    // keeps its own text. It comes before the rename, so that the target gets complete content.
    if (std::fclose(file) != 0 && failure.empty()) failure = razad_platform::errno_text(errno);
    if (!failure.empty()) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return fail("Download abgebrochen: " + failure);
    }
    std::error_code ec;
    std::filesystem::rename(part, target, ec);
    if (ec) return fail("Datei nicht schreibbar: " + ec.message());

    char size[32];
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(copied) / 1048576.0);
    return "Sicherung gespeichert: " + target.string() + " (" + size + " MB)";
}

}  // namespace veriroz_razad::transfer
