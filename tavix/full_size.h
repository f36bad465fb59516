// The size of a picture as shown, before any reduction a thumbnail load made.
#pragma once

namespace tavix {

struct FullSize {
    int width = 0;
    int height = 0;
};

} // namespace tavix
