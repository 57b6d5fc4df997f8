// The answers of the API worker: moving and destroying one visits every kind of answer, so it is
// compiled here once instead of in every file that sends or receives one.
#include "app/api/api.h"

namespace veriroz_razad::api {

Response::Response(Response&&) noexcept = default;
Response::~Response() = default;

}  // namespace veriroz_razad::api
