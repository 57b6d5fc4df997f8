// The answers of the API worker: building, copying, moving and destroying one visits every kind of
// answer, so it is compiled here once instead of in every file that builds or receives one.
#include "app/api/api_responses.h"

#include "basis/pdf_page.h"
#include "shared/delta.h"
#include "shared/walllearn.h"

namespace veriroz_razad::api {

namespace {
constexpr auto kBuildResponse = kind_builders<Response::Variant>();
}  // namespace

Response::Response(std::size_t kind, void* answer) : v(kBuildResponse[kind](answer)) {}
Response::Response(const Response&) = default;
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(const Response&) = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

}  // namespace veriroz_razad::api
