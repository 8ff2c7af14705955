#pragma once
// An engine header as the layer rule must refuse it.
#include "gui/control_name.h"
