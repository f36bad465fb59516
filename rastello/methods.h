// The three resampling methods over the images of image.h.
#pragma once

#include "rastello/image.h"
#include "rastello/prediction.h"
#include "rastello/progress.h"
#include "rastello/worker_team.h"

namespace rastello {

// Method 0: each destination pixel copies the nearest source pixel.
void resizeNearest(const SourceImage& source, const TargetImage& destination,
                   const PassProgress& progress, WorkerTeam& team);

// Method 1: each destination sample interpolates the four source samples
// around it. Returns false when the callback stopped it; the columns from
// there on keep what the destination held.
bool resizeLinear(const SourceImage& source, const TargetImage& destination,
                  const PassProgress& progress, WorkerTeam& team);

// Method 2: doubles the source's width and height with the table's
// edge-directed prediction while the result stays within half the
// destination, then finishes by method 1.
void resizePrediction(const SourceImage& source, const TargetImage& destination,
                      ResizeProgress progress, const PredictionTable& table, WorkerTeam& team);

} // namespace rastello
