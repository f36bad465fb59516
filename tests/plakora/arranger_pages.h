// Pages of images of given sizes for the arranger's tests and benchmark.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plakora/print/print_page.h"

namespace plakora {

// A page of images of the given sizes in dots (scale 1), named in order so
// that the page keeps them in that order.
inline PrintPage pageOfSizes(const std::vector<std::pair<int, int>>& sizes) {
    PrintPage page;
    int i = 0;
    for (const auto& [w, h] : sizes) {
        ImageEntry e;
        const std::string name = "/img" + std::to_string(10 + i++);
        e.setPath(name.c_str());
        e.fullWidth = w;
        e.fullHeight = h;
        e.initialise();
        e.scale = 1.0;
        page.insert(e);
    }
    return page;
}

} // namespace plakora
