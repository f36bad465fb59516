/*
 * Checks the arguments, describes both buffers as images with their row strides, and passes them
 * to the chosen method's routine along with a worker team that lasts for this one call. No status
 * comes back: rejected arguments and a failed allocation both end in a plain return.
 */
#include "rastello/resize.h"

#include <new>

#include "rastello/methods.h"

namespace rastello {

void resize(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
            uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
            int32_t method, ResizeProgress progress, const PredictionTable& table,
            const Threading& threading) {
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 ||
        destinationWidth <= 0 || destinationHeight <= 0) {
        return;
    }
    const SourceImage from{source, sourceWidth, sourceHeight, rowStride(sourceWidth)};
    const TargetImage to{destination, destinationWidth, destinationHeight,
                         rowStride(destinationWidth)};
    try {
        // Widening the first factor keeps the whole product in 64 bits: 30000 x 30000 x 3 is
        // 2,700,000,000 samples, more than an int32_t holds.
        WorkerTeam team(WorkerTeam::chooseThreads(threading.threads,
                                                  int64_t{destinationWidth} * destinationHeight * 3),
                        threading.minSamplesPerPart);
        switch (method) {
        case kResizeNearest:
            resizeNearest(from, to, PassProgress(progress, 0, 100), team);
            break;
        case kResizePrediction:
            // Takes the bare callback, where the other two methods get a single PassProgress
            // spanning 0 to 100.
            resizePrediction(from, to, progress, table, team);
            break;
        default:
            resizeLinear(from, to, PassProgress(progress, 0, 100), team);
            break;
        }
    } catch (const std::bad_alloc&) {
        // Every buffer is taken before the destination is written: a resize
        // there is no memory for leaves the destination as it was.
    }
}

} // namespace rastello
