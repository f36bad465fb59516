/*
 * Keeps waiting thumbnail requests in a list with an index from key bytes to list position, and
 * started requests in a second list under a ticket. A request enters at the back, may be moved to
 * the front, and leaves through popFront or startFront; a started one stays until finish is called
 * with its ticket. The index holds iterators into the waiting list, so both must change together.
 */
#include "plakora/selection/thumbnail_queue.h"

#include <algorithm>

namespace plakora {

// A cancelled run does not count, so its item can be queued again before the stale run has
// finished.
bool ThumbnailQueue::contains(const IdListKey& key) const {
    return index_.count(indexKey(key)) > 0 ||
           std::any_of(inFlight_.begin(), inFlight_.end(),
                       [&](const Running& r) { return !r.cancelled && r.request.key == key; });
}

bool ThumbnailQueue::enqueue(IdListKey key, std::unique_ptr<ThumbnailSource> source) {
    if (contains(key)) {
        return false;
    }
    // The index key is built first, because key is moved into the request on the next line.
    std::string at = indexKey(key);
    queued_.push_back(ThumbnailRequest{std::move(key), std::move(source), false});
    index_.emplace(std::move(at), std::prev(queued_.end()));
    return true;
}

bool ThumbnailQueue::prioritise(const IdListKey& key, bool keep) {
    auto found = index_.find(indexKey(key));
    if (found != index_.end()) {
        found->second->keep = keep;
        // Splicing keeps the iterator valid.
        queued_.splice(queued_.begin(), queued_, found->second);
        return true;
    }
    for (Running& running : inFlight_) {
        if (!running.cancelled && running.request.key == key) {
            running.request.keep = keep;
            return true;
        }
    }
    return false;
}

void ThumbnailQueue::dropUnkept() {
    for (auto it = queued_.begin(); it != queued_.end();) {
        if (it->keep) {
            ++it;
            continue;
        }
        // The index entry goes first, while the request's key can still be read.
        index_.erase(indexKey(it->key));
        it = queued_.erase(it);
    }
    for (Running& running : inFlight_) {
        // Only marked, not removed: finish must still find the ticket, and then returns no key.
        if (!running.request.keep) {
            running.cancelled = true;
        }
    }
}

void ThumbnailQueue::cancelInFlight() {
    for (Running& running : inFlight_) {
        running.cancelled = true;
    }
}

std::vector<IdListKey> ThumbnailQueue::keys() const {
    std::vector<IdListKey> out;
    out.reserve(queued_.size());
    for (const ThumbnailRequest& r : queued_) {
        out.push_back(r.key);
    }
    return out;
}

std::optional<ThumbnailRequest> ThumbnailQueue::popFront() {
    if (queued_.empty()) {
        return std::nullopt;
    }
    index_.erase(indexKey(queued_.front().key));
    ThumbnailRequest front = std::move(queued_.front());
    queued_.pop_front();
    return front;
}

std::optional<ThumbnailQueue::Started> ThumbnailQueue::startFront() {
    if (queued_.empty()) {
        return std::nullopt;
    }
    index_.erase(indexKey(queued_.front().key));
    Running running{next_++, std::move(queued_.front()), false};
    queued_.pop_front();
    // The path is read before the request moves into inFlight_; without a source it is empty.
    Started started{running.ticket,
                    running.request.source ? running.request.source->path() : std::string()};
    inFlight_.push_back(std::move(running));
    return started;
}

std::optional<IdListKey> ThumbnailQueue::finish(Ticket ticket) {
    auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                           [&](const Running& r) { return r.ticket == ticket; });
    if (it == inFlight_.end()) {
        return std::nullopt;
    }
    std::optional<IdListKey> key;
    if (!it->cancelled) {
        key = std::move(it->request.key);
    }
    inFlight_.erase(it);
    return key;
}

} // namespace plakora
