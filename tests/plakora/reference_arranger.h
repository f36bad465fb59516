// The placement search exactly as it is described, with no pruning of its
// own: the yardstick the production search's results are compared with. It
// shares everything around the search (cells, sizes, applying the layout).
#pragma once

#include "plakora/print/auto_arranger.h"

namespace plakora::reference {

class ReferenceArranger : public AutoArranger {
protected:
    bool search() override;

private:
    bool place(int k, const CandidateSet& points);
};

// The production search with its prunings that can be turned off turned
// off: the yardstick for those prunings on pages too large for the plain
// search.
class UnprunedArranger : public AutoArranger {
public:
    UnprunedArranger() {
        pruneByReach_ = false;
        pruneSquareTurns_ = false;
        pruneByCrossing_ = false;
        pruneByNextSpots_ = false;
    }
};

} // namespace plakora::reference
