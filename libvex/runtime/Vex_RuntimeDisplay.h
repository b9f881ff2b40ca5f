// The Runtime's display is the display model's Vex::Display.
#pragma once

#include "Vex_Display.h"

namespace Vex {

typedef Display RuntimeDisplay;

} // namespace Vex
