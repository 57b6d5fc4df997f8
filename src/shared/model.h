#pragma once
// The project and floor-plan model and the measurement model: plain records with one fixed JSON
// form (see "shared/json.h"; readers through "shared/json_read.h" in .cpp files).
#include "shared/model_access.h"
#include "shared/model_measurement.h"
#include "shared/model_plan.h"
#include "shared/model_project.h"
#include "shared/model_sync.h"
#include "shared/model_version.h"
