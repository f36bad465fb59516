// The splitting rule over eight samples at a time, with the 256-bit integer
// and gather instructions of processors that have them (chosen at run time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rastello/prediction.h"

namespace rastello::split {

// Whether the wide forms (this file's, and linear interpolation's) run: the
// processor has the instructions and they are not turned off.
bool wideFormsAvailable();

// Turns the wide forms off or back on for the whole process, so that the
// tests can check the narrow forms on any processor. Not to be called while
// a resize runs.
void allowWideForms(bool allowed);

// splitLine's work, eight samples at a time and the rest one by one; only
// where wideFormsAvailable(). `directions` must be readable three bytes past
// its last index (directionTable is).
void splitLineWide(const uint8_t* at, int64_t count, std::ptrdiff_t a, std::ptrdiff_t b,
                   const PredictionTable& table, const uint8_t* directions, uint8_t* first,
                   uint8_t* second);

} // namespace rastello::split
