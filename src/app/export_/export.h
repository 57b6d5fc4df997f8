#pragma once
// A project's measurements as table files built in memory: CSV, and the office formats XLSX, DOCX
// and ODT. Nothing here writes to disk or keeps state between calls.
#include <string>
#include <string_view>
#include <vector>

#include "app/report/branding.h"
#include "app/report/document.h"
#include "platform/result.h"
#include "shared/model_project.h"

namespace veriroz_razad::export_ {

// The measurement table as CSV bytes; cannot fail.
std::string to_csv(const razad_shared::model::Project& project);

}  // namespace veriroz_razad::export_

namespace veriroz_razad::export_::office {

using razad_platform::Result;

// The workbook's bytes, or "Excel-Export fehlgeschlagen: …".
Result<std::string> to_xlsx(const razad_shared::model::Project& project, std::string_view date,
                            const branding::ReportHead& head);
// The documents' bytes, or "Export fehlgeschlagen: …" from the ZIP container.
Result<std::string> to_docx(const razad_shared::model::Project& project, std::string_view date,
                            const std::vector<report::FloorPicture>& pictures, const branding::ReportHead& head);
Result<std::string> to_odt(const razad_shared::model::Project& project, std::string_view date,
                           const std::vector<report::FloorPicture>& pictures, const branding::ReportHead& head);

}  // namespace veriroz_razad::export_::office
