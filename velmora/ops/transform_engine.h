// The transform engine lives below both programs, in imaging/; this name
// stays for code that still includes it from here.
#pragma once

#include "imaging/transform_engine.h"
