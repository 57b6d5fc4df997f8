#pragma once
// The ZIP container of the office documents: an ordered list of named entries packed into one
// archive in memory. The archive depends only on the entries: every entry carries the date
// 1980-01-01 00:00:00, so the same list always gives the same bytes.
#include <string>
#include <vector>

#include "platform/result.h"

namespace veriroz_razad::export_::office {

using razad_platform::Result;

// One file of the archive: its path inside the archive ("/" between folders, none in front) and
// its bytes.
struct ZipEntry {
    std::string name;
    std::string content;
};

// The archive of the entries in list order, or "Export fehlgeschlagen: " and the archive writer's
// own text. An entry is stored uncompressed when its name ends in ".png" (exactly those letters)
// or, with `store_first`, when it is the first entry; every other entry is deflated.
Result<std::string> zip(const std::vector<ZipEntry>& entries, bool store_first);

}  // namespace veriroz_razad::export_::office
