// The requests of the API worker: moving and destroying one visits every kind of request, so it
// is compiled here once instead of in every file that sends or receives one.
#include "app/api/api.h"

namespace veriroz_razad::api {

Request::Request(Request&&) noexcept = default;
Request::~Request() = default;

void ApiWorker::send(Request request) const { requests.send(std::move(request)); }

}  // namespace veriroz_razad::api
