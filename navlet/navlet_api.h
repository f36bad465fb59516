// Export marker of libnavlet.so.
#pragma once

#if defined(NAVLET_BUILDING)
#define NAVLET_API __attribute__((visibility("default")))
#else
#define NAVLET_API
#endif
