// The requests of the API worker: building, copying, moving and destroying one visits every kind
// of request, so it is compiled here once instead of in every file that sends or receives one.
#include "app/api/api_requests.h"

#include "app/api/api.h"
#include "app/api/api_copy_requests.h"

namespace veriroz_razad::api {

namespace {
constexpr auto kBuildRequest = kind_builders<Request::Variant>();
}  // namespace

Request::Request(std::size_t kind, void* request) : v(std::make_unique<Variant>(kBuildRequest[kind](request))) {}
Request::Request(const Request& other) : v(other.v ? std::make_unique<Variant>(*other.v) : nullptr) {}
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(const Request& other) {
    if (this != &other) v = other.v ? std::make_unique<Variant>(*other.v) : nullptr;
    return *this;
}
Request& Request::operator=(Request&&) noexcept = default;
Request::~Request() = default;

void ApiWorker::send(Request request) const { requests.send(std::move(request)); }

}  // namespace veriroz_razad::api
