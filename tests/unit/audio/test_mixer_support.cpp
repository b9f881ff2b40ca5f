// The mixer's support code: ring queues, the linked list, the per-thread
// error pool across threads, and the thread wrapper.
#include "Vex_MixerSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MixerQueue, WrapsAroundAndRefusesBeyondItsEnds)
{
    CircularQueueUnsignedInt* q = CircularQueueUnsignedInt_CreateQueue(3);
    ASSERT_TRUE(q);
    EXPECT_FALSE(CircularQueueUnsignedInt_PopFront(q));
    EXPECT_FALSE(CircularQueueUnsignedInt_PopBack(q));
    // The front of an empty queue reads as 0, which a stored 0 would too; the size or the result
    // of a pop tells them apart.
    EXPECT_EQ(0u, CircularQueueUnsignedInt_Front(q));
    for (uint32_t v : {1u, 2u, 3u}) {
        EXPECT_TRUE(CircularQueueUnsignedInt_PushBack(q, v));
    }
    // A full queue refuses a push at either end instead of overwriting an entry.
    EXPECT_FALSE(CircularQueueUnsignedInt_PushFront(q, 9));
    EXPECT_TRUE(CircularQueueUnsignedInt_PopFront(q));
    // The queue holds 3, so the 4 goes into the place the 1 has left, at the start of the storage.
    // Indexes count from the front, not from the storage, and so read 2, 3, 4.
    EXPECT_TRUE(CircularQueueUnsignedInt_PushBack(q, 4));
    EXPECT_EQ(2u, CircularQueueUnsignedInt_ValueAtIndex(q, 0));
    EXPECT_EQ(3u, CircularQueueUnsignedInt_ValueAtIndex(q, 1));
    EXPECT_EQ(4u, CircularQueueUnsignedInt_ValueAtIndex(q, 2));
    EXPECT_EQ(0u, CircularQueueUnsignedInt_ValueAtIndex(q, 3));
    EXPECT_EQ(4u, CircularQueueUnsignedInt_Back(q));
    EXPECT_TRUE(CircularQueueUnsignedInt_PopBack(q));
    EXPECT_EQ(3u, CircularQueueUnsignedInt_Back(q));
    CircularQueueUnsignedInt_Clear(q);
    EXPECT_EQ(0u, CircularQueueUnsignedInt_Size(q));
    CircularQueueUnsignedInt_FreeQueue(q);
    EXPECT_EQ(nullptr, CircularQueueUnsignedInt_CreateQueue(0));

    // Push front on an empty queue stores at the last place.
    CircularQueueVoid* p = CircularQueueVoid_CreateQueue(4);
    int x = 0;
    EXPECT_TRUE(CircularQueueVoid_PushFront(p, &x));
    // The head steps back from place 0 and wraps to 3, the last of four places.
    EXPECT_EQ(3u, p->headIndex);
    EXPECT_EQ(&x, CircularQueueVoid_Front(p));
    EXPECT_EQ(&x, CircularQueueVoid_Back(p));
    CircularQueueVoid_FreeQueue(p);
}

TEST(MixerList, LinksFindsAndRemoves)
{
    LinkedList* list = LinkedList_Create();
    int a = 1, b = 2, c = 3;
    LinkedList_PushBack(list, &b);
    LinkedList_PushFront(list, &a);
    LinkedList_PushBack(list, &c);
    EXPECT_EQ(3u, LinkedList_Size(list));
    EXPECT_EQ(&a, LinkedList_Front(list));
    EXPECT_EQ(&c, LinkedList_Back(list));
    // Entries are matched by address. The last argument is the node to start from, with null
    // meaning the head.
    LinkedListNode* nb = LinkedList_Find(list, &b, nullptr);
    ASSERT_TRUE(nb);
    // The search starts at the second node and only goes forward, so it can't find the first one.
    EXPECT_EQ(nullptr, LinkedList_Find(list, &a, nb));
    EXPECT_TRUE(LinkedList_Remove(list, nb));
    EXPECT_EQ(&c, list->headPtr->nextNode->dataPtr);
    EXPECT_EQ(&a, LinkedList_PopFront(list));
    EXPECT_EQ(&c, LinkedList_Front(list));
    // Removing the only node leaves an empty list.
    EXPECT_TRUE(LinkedList_Remove(list, list->headPtr));
    EXPECT_EQ(0u, LinkedList_Size(list));
    EXPECT_EQ(nullptr, list->headPtr);
    EXPECT_EQ(nullptr, list->tailPtr);
    EXPECT_EQ(nullptr, LinkedList_PopBack(list));
    LinkedList_Free(list);
}

TEST(MixerErrorPool, AnotherThreadsErrorIsSeenOnceByAThreadWithAnEntry)
{
    TErrorPool* pool = TError_CreateErrorPool();
    // This thread has an entry (an error it read already).
    TError_SetError(pool, 1, "mine %d", 1);
    EXPECT_STREQ("mine 1", TError_GetLastErrorStr(pool));
    // Reading an error consumes it, so the same message is not returned twice.
    EXPECT_EQ(nullptr, TError_GetLastErrorStr(pool));

    // Joined at once, so the error is certain to be in the pool before this thread reads.
    std::thread([pool] { TError_SetError(pool, 7, "from %s", "thread A"); }).join();
    // This thread's own error was read already, so the read falls back to the one set by the other
    // thread, and consumes that too.
    TErrorStatus status = TError_GetLastError(pool);
    EXPECT_EQ(7, status.errorNumber);
    EXPECT_STREQ("from thread A", status.errorString);
    EXPECT_EQ(nullptr, TError_GetLastErrorStr(pool));
    // The plain read answers from this thread's own entry only.
    std::thread([pool] { TError_SetErrorStr(pool, "later"); }).join();
    // Unlike the reads above, this one doesn't fall back to another thread's error, so "later"
    // stays unseen.
    EXPECT_EQ(nullptr, TError_GetErrorStrOnCurrentThread(pool));
    TError_FreeErrorPool(pool);
}

TEST(MixerErrorPool, TwoThreadsWritingAndReadingAtOnceReadWholeMessages)
{
    TErrorPool* pool = TError_CreateErrorPool();
    std::atomic<bool> torn(false);
    auto work = [&](char letter) {
        // 200 equal letters make damage visible: a message cut short has the wrong size, and a
        // mixed one holds two letters.
        const std::string mine(200, letter);
        for (int i = 0; i < 2000; ++i) {
            TError_SetErrorNoFormat(pool, 1, mine.c_str());
            if (const char* e = TError_GetLastErrorStr(pool)) {
                // Copied first, so that both checks look at the same text. Either thread's letter
                // is accepted, because a read may return the other thread's message.
                const std::string got(e);
                if (got.size() != 200 || got.find_first_not_of(got[0]) != std::string::npos) {
                    torn = true;
                }
            }
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    // Both threads must be done before the pool they share is freed.
    a.join();
    b.join();
    EXPECT_FALSE(torn);
    TError_FreeErrorPool(pool);
}

TEST(MixerThread, RunsJoinsAndReportsPriority)
{
    // The thread waits until its priority was read.
    static std::atomic<int> value(0);
    // A static keeps its value when the test is repeated in one process; a leftover 5 would let
    // the thread run through at once.
    value = 0;
    SimpleThread* t = SimpleThread_CreateThread(
        [](void*) {
            while (value.load() == 0) {
                std::this_thread::yield();
            }
            value = 5;
            return 9;
        },
        nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(0, SimpleThread_GetThreadPriority(t));
    // Releases the thread. Until now it was spinning, so the priority was read from a live thread.
    value = 1;
    int result = 0;
    // Waits for the thread to end and passes on its return value, 9. The 5 it stored just before
    // returning is therefore in place for the check below.
    SimpleThread_WaitThread(t, &result);
    EXPECT_EQ(9, result);
    EXPECT_EQ(5, value);
    EXPECT_EQ(-1, SimpleThread_GetThreadPriority(nullptr));
}

} // namespace
