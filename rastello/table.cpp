#include <cstdio>

#include "rastello/table_file.h"

namespace rastello {

static_assert(sizeof(PredictionTable) == kTableBytes, "the file is read straight into the table");

namespace {
PredictionTable g_loadedTable; // all zero until a table file is loaded
} // namespace

const PredictionTable& loadedTable() { return g_loadedTable; }

std::string tablePathBeside(const std::string& libraryPath) {
    const size_t slash = libraryPath.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return libraryPath.substr(0, slash + 1) + kTableFileName;
}

size_t readTableFile(const std::string& path, PredictionTable& table) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return 0;
    }
    // Bytes, not records: a record the file ends inside keeps the bytes it has.
    const size_t read = std::fread(&table.entries[0][0], 1, kTableBytes, file);
    std::fclose(file);
    return read;
}

size_t loadProcessTable(const std::string& path) { return readTableFile(path, g_loadedTable); }

} // namespace rastello
