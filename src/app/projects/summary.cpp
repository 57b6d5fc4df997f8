#include "app/shell/app.h"

namespace veriroz_razad::app {

void RazadApp::measurement_summary(const std::vector<const model::MeasurementPoint*>&,
                                   const std::vector<model::MeasurementPoint>&, std::int32_t) const {}

}  // namespace veriroz_razad::app
