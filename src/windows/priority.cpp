// The sound device's output thread on Windows: SDL runs its output thread at
// the system's time-critical priority itself, which is as far as a program
// may raise it, so there is nothing to add. Linux has its own
// (src/audio/priority.cpp).

#include "audio/system.h"

namespace Audio {
namespace detail {

void raiseThreadPriority() {}

} // namespace detail
} // namespace Audio
