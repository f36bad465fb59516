#include "plakora/selection/thumbnail_queue.h"

#include <algorithm>

namespace plakora {

bool ThumbnailQueue::contains(const IdListKey& key) const {
    const bool queued = std::any_of(queued_.begin(), queued_.end(),
                                    [&](const ThumbnailRequest& r) { return r.key == key; });
    return queued || std::any_of(inFlight_.begin(), inFlight_.end(), [&](const Running& r) {
               return !r.cancelled && r.request.key == key;
           });
}

bool ThumbnailQueue::enqueue(IdListKey key, std::unique_ptr<ThumbnailSource> source) {
    if (contains(key)) {
        return false;
    }
    queued_.push_back(ThumbnailRequest{std::move(key), std::move(source), false});
    return true;
}

bool ThumbnailQueue::prioritise(const IdListKey& key, bool keep) {
    auto it = std::find_if(queued_.begin(), queued_.end(),
                           [&](const ThumbnailRequest& r) { return r.key == key; });
    if (it != queued_.end()) {
        it->keep = keep;
        queued_.splice(queued_.begin(), queued_, it);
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
    queued_.remove_if([](const ThumbnailRequest& r) { return !r.keep; });
    for (Running& running : inFlight_) {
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
    ThumbnailRequest front = std::move(queued_.front());
    queued_.pop_front();
    return front;
}

std::optional<ThumbnailQueue::Started> ThumbnailQueue::startFront() {
    if (queued_.empty()) {
        return std::nullopt;
    }
    Running running{next_++, std::move(queued_.front()), false};
    queued_.pop_front();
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
