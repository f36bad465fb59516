// The thumbnail queue's order: no request twice, priority to the front with
// its keep flag, folder changes dropping what is not kept, and requests being
// made that a folder change or a new size cancels.
#include <gtest/gtest.h>

#include "plakora/selection/thumbnail_queue.h"

using plakora::IdListKey;
using plakora::ThumbnailQueue;
using plakora::ThumbnailSource;

namespace {

// Counts the live sources, so a test sees that the queue lets go of what it
// holds when a request leaves.
struct Source : ThumbnailSource {
    explicit Source(std::string p, int* live) : path_(std::move(p)), live_(live) { ++*live_; }
    ~Source() override { --*live_; }
    std::string path() override { return path_; }
    std::string path_;
    int* live_;
};

IdListKey key(const std::string& name) { return IdListKey(name.begin(), name.end()); }

class Queue : public ::testing::Test {
protected:
    bool add(const std::string& name) {
        return queue.enqueue(key(name), std::make_unique<Source>("/p/" + name, &live));
    }
    std::vector<IdListKey> order(std::initializer_list<const char*> names) {
        std::vector<IdListKey> out;
        for (const char* n : names) {
            out.push_back(key(n));
        }
        return out;
    }
    int live = 0;
    ThumbnailQueue queue;
};

TEST_F(Queue, AppendsOnceAndPrioritisesToTheFront) {
    EXPECT_TRUE(add("a"));
    EXPECT_TRUE(add("b"));
    EXPECT_TRUE(add("c"));
    EXPECT_FALSE(add("b")); // already queued
    EXPECT_EQ(live, 3);
    EXPECT_EQ(queue.keys(), order({"a", "b", "c"}));

    EXPECT_TRUE(queue.prioritise(key("c"), true));
    EXPECT_EQ(queue.keys(), order({"c", "a", "b"}));
    EXPECT_FALSE(queue.prioritise(key("zz"), true));
    EXPECT_EQ(queue.keys(), order({"c", "a", "b"}));

    // A key is compared as a whole: a prefix is another item.
    EXPECT_TRUE(add("ab"));
    EXPECT_EQ(queue.size(), 4u);
}

TEST_F(Queue, FolderChangeKeepsOnlyKeptRequestsInTheirOrder) {
    for (const char* n : {"a", "b", "c", "d"}) {
        add(n);
    }
    queue.prioritise(key("c"), true);
    queue.prioritise(key("a"), true);
    queue.prioritise(key("b"), false); // moved, but its flag cleared
    queue.dropUnkept();
    EXPECT_EQ(queue.keys(), order({"a", "c"}));
    EXPECT_EQ(live, 2);
}

TEST_F(Queue, RequestsBeingMadeCountAsQueuedUntilCancelled) {
    add("a");
    add("b");
    auto started = queue.startFront();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->path, "/p/a");
    EXPECT_FALSE(add("a")); // still being made
    EXPECT_EQ(queue.inFlight(), 1u);

    auto done = queue.finish(started->ticket);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, key("a"));
    EXPECT_EQ(live, 1);
    EXPECT_FALSE(queue.finish(started->ticket)); // a ticket ends once
}

TEST_F(Queue, FolderChangeCancelsUnkeptWorkUnderWay) {
    add("old");
    add("kept");
    queue.prioritise(key("kept"), true);
    auto kept = queue.startFront();
    auto old = queue.startFront();
    queue.dropUnkept();
    // A new folder may hold an item with the same relative id list: it can be
    // queued again, and the old folder's result is not handed out.
    EXPECT_TRUE(add("old"));
    EXPECT_FALSE(queue.finish(old->ticket));
    EXPECT_EQ(queue.finish(kept->ticket), key("kept"));
}

TEST_F(Queue, CancellingAllWorkLetsEveryItemBeQueuedAgain) {
    add("a");
    auto started = queue.startFront();
    queue.cancelInFlight();
    EXPECT_TRUE(add("a"));
    EXPECT_FALSE(queue.finish(started->ticket));
    EXPECT_EQ(queue.size(), 1u);
}

} // namespace
