// Add: the news window. ShowAdd opens a "What's new" window with the release
// notes that ship with the suite; CloseAdd closes it. Both need a running
// QApplication and do nothing without one.
#pragma once

#if defined(__GNUC__)
#define ADD_API __attribute__((visibility("default")))
#else
#define ADD_API
#endif

extern "C" {

// mode 0 (at start): shows the window only when `version` differs from the
// version last shown for `product`, and remembers it; mode 1: always.
ADD_API void ShowAdd(int product, int version, int mode);
ADD_API void CloseAdd(void);
}
