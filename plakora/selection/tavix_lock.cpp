/*
 * Hands out one process-wide mutex, constructed on the first call.
 */
#include "plakora/selection/tavix_lock.h"

namespace plakora {

std::mutex& tavixLock() {
    static std::mutex lock;
    return lock;
}

} // namespace plakora
