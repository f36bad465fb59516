// The prediction method's table and the rule that splits one sample into
// two, shared by the library, its tests and the tool that trains the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace rastello {

// One record of "table.tbl".
struct TableEntry {
    uint8_t weight = 0;   // position of the predicted value between the neighbours
    uint8_t prevLow = 0;  // accepted relative level of the previous neighbour
    uint8_t prevHigh = 0;
    uint8_t nextLow = 0;  // accepted relative level of the next neighbour
    uint8_t nextHigh = 0;
};
static_assert(sizeof(TableEntry) == 5);

constexpr int kTableRows = 255;    // direction index 1 to 255
constexpr int kTableColumns = 256; // relative level 0 to 255
constexpr size_t kTableBytes = size_t{kTableRows} * kTableColumns * sizeof(TableEntry);

struct PredictionTable {
    TableEntry entries[kTableRows][kTableColumns];
};

// The table a sample is split with: row and column, or none.
struct SplitContext {
    bool hasEntry = false;
    int row = 0;    // direction index - 1
    int column = 0; // relative level
};

// The context of the sample at `at`, whose neighbours lie `along` bytes away
// in the doubling direction and `across` bytes away in the other.
SplitContext splitContext(const uint8_t* at, std::ptrdiff_t along, std::ptrdiff_t across);

// The two output samples of the sample at `at`: first the one toward the
// previous neighbour, then the one toward the next.
std::pair<uint8_t, uint8_t> splitSample(const uint8_t* at, std::ptrdiff_t along,
                                        std::ptrdiff_t across, const PredictionTable& table);

// The process's table, loaded from "table.tbl" beside the library.
const PredictionTable& loadedTable();

} // namespace rastello
