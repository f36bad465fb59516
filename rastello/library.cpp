// librastello.so: ResizeImage over the table read from "table.tbl" beside the
// library when the library is loaded.
#include <dlfcn.h>

#include <string>

#include "rastello/rastello.h"
#include "rastello/resize.h"
#include "rastello/table_file.h"

namespace {

__attribute__((constructor)) void loadTableBesideLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&loadTableBesideLibrary), &info) == 0 ||
        info.dli_fname == nullptr) {
        return; // the table stays all zero; prediction still works with it
    }
    try {
        const std::string path = rastello::tablePathBeside(info.dli_fname);
        if (!path.empty()) {
            rastello::loadProcessTable(path);
        }
    } catch (...) {
        // No memory for a path at load time: keep the all-zero table.
    }
}

} // namespace

void ResizeImage(const unsigned char* source, int32_t sourceWidth, int32_t sourceHeight,
                 unsigned char* destination, int32_t destinationHeight, int32_t destinationWidth,
                 int32_t method, ResizeProgress progress) {
    rastello::resize(source, sourceWidth, sourceHeight, destination, destinationWidth,
                     destinationHeight, method, progress, rastello::loadedTable());
}
