// The image library keeps its working image in process-wide state, so calls
// into it from more than one thread at a time would trample each other. Every
// caller in the selection step that may run off the user-interface thread
// takes this lock around its library calls.
#pragma once

#include <mutex>

namespace plakora {

std::mutex& tavixLock();

} // namespace plakora
