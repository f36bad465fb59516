// The queue of thumbnail requests of one folder model, in the order they are
// made: appended at the back, moved to the front when the user needs them
// first, dropped when the user leaves their folder unless kept. Requests that
// were taken off the front and are being made stay known ("in flight") until
// they are finished, so that the same item is never queued twice and a
// folder change can cancel what is already under way.
//
// Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plakora {

// An item id list as a whole, by its bytes: two requests are for the same
// item when their keys are equal.
using IdListKey = std::vector<uint8_t>;

// What a request holds on to: the folder and item it is for (released when
// the request goes) and the way to name the file.
class ThumbnailSource {
public:
    virtual ~ThumbnailSource() = default;
    // The file's path, or empty when it has none.
    virtual std::string path() = 0;
};

struct ThumbnailRequest {
    IdListKey key;
    std::unique_ptr<ThumbnailSource> source;
    bool keep = false; // a kept request survives folder changes
};

class ThumbnailQueue {
public:
    using Ticket = uint64_t;

    // False (and nothing queued) when a request with an equal key is queued or
    // being made.
    bool enqueue(IdListKey key, std::unique_ptr<ThumbnailSource> source);
    // Moves the first request with the key to the front and sets its keep
    // flag; a request being made only gets the flag. False when there is none.
    bool prioritise(const IdListKey& key, bool keep);
    // Removes every request whose keep flag is clear; the requests being made
    // that are not kept are cancelled.
    void dropUnkept();
    // Cancels every request being made (their results are stale, e.g. after
    // the thumbnail size changed), so that the same items can be queued anew.
    void cancelInFlight();

    size_t size() const { return queued_.size(); }
    size_t inFlight() const { return inFlight_.size(); }
    bool empty() const { return queued_.empty(); }
    bool contains(const IdListKey& key) const;
    // The keys in queue order (front first).
    std::vector<IdListKey> keys() const;

    // Takes the front request off the queue for good.
    std::optional<ThumbnailRequest> popFront();
    // Takes the front request off the queue and keeps it as being made; the
    // path of the file is read now. Empty when the queue is empty.
    struct Started {
        Ticket ticket = 0;
        std::string path;
    };
    std::optional<Started> startFront();
    // Ends a started request: its key when its result is still wanted, none
    // when it was cancelled. The request's folder and item are released.
    std::optional<IdListKey> finish(Ticket ticket);

private:
    struct Running {
        Ticket ticket;
        ThumbnailRequest request;
        bool cancelled = false;
    };
    using Queued = std::list<ThumbnailRequest>;
    static std::string indexKey(const IdListKey& key) {
        return std::string(key.begin(), key.end());
    }
    Queued queued_;
    // Every queued request by its key, so that a folder of thousands of items
    // is queued in linear time.
    std::unordered_map<std::string, Queued::iterator> index_;
    std::list<Running> inFlight_; // no more than there are workers
    Ticket next_ = 1;
};

} // namespace plakora
