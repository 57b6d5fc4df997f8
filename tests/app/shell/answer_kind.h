#pragma once
// The position of an answer kind in the API worker's answers, for tests that tell which request
// was sent.
#include <cstddef>
#include <utility>

#include "app/api/api_responses.h"
#include "basis/pdf_page.h"
#include "shared/delta.h"
#include "shared/walllearn.h"

namespace razad_test {

template <class T>
std::size_t answer_kind() {
    return veriroz_razad::api::Response::Variant(std::in_place_type<T>).index();
}

}  // namespace razad_test
