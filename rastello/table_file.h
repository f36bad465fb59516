// Reading "table.tbl", the prediction method's table: 65280 records of five
// bytes, row after row, read in one piece.
#pragma once

#include <cstddef>
#include <string>

#include "rastello/prediction.h"

namespace rastello {

constexpr const char* kTableFileName = "table.tbl";

// The table file beside the file at `libraryPath`: the path up to and
// including its last '/', then "table.tbl"; empty when the path has no '/'.
std::string tablePathBeside(const std::string& libraryPath);

// Reads up to kTableBytes bytes of `path` over `table`, byte for byte: a short
// file leaves the rest of the table as it was, a missing one all of it.
// Returns the number of bytes read.
size_t readTableFile(const std::string& path, PredictionTable& table);

// Loads the process's table (loadedTable(), all zero until then) from `path`.
size_t loadProcessTable(const std::string& path);

} // namespace rastello
