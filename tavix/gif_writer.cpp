#include "tavix/tavix.h"

extern "C" int WriteDib2Gif(const char*, const void*) { return 0; }
