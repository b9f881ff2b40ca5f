// The mixer's support code: ring queues, the linked list, the per-thread
// error pool across threads, and the Lua-backed hash map of the player.
#include "Vex_LuaHashMap.h"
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
    EXPECT_EQ(0u, CircularQueueUnsignedInt_Front(q));
    for (uint32_t v : {1u, 2u, 3u}) {
        EXPECT_TRUE(CircularQueueUnsignedInt_PushBack(q, v));
    }
    EXPECT_FALSE(CircularQueueUnsignedInt_PushFront(q, 9));
    EXPECT_TRUE(CircularQueueUnsignedInt_PopFront(q));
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
    LinkedListNode* nb = LinkedList_Find(list, &b, nullptr);
    ASSERT_TRUE(nb);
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
    EXPECT_EQ(nullptr, TError_GetLastErrorStr(pool));

    std::thread([pool] { TError_SetError(pool, 7, "from %s", "thread A"); }).join();
    TErrorStatus status = TError_GetLastError(pool);
    EXPECT_EQ(7, status.errorNumber);
    EXPECT_STREQ("from thread A", status.errorString);
    EXPECT_EQ(nullptr, TError_GetLastErrorStr(pool));
    // The plain read answers from this thread's own entry only.
    std::thread([pool] { TError_SetErrorStr(pool, "later"); }).join();
    EXPECT_EQ(nullptr, TError_GetErrorStrOnCurrentThread(pool));
    TError_FreeErrorPool(pool);
}

TEST(MixerErrorPool, TwoThreadsWritingAndReadingAtOnceReadWholeMessages)
{
    TErrorPool* pool = TError_CreateErrorPool();
    std::atomic<bool> torn(false);
    auto work = [&](char letter) {
        const std::string mine(200, letter);
        for (int i = 0; i < 2000; ++i) {
            TError_SetErrorNoFormat(pool, 1, mine.c_str());
            if (const char* e = TError_GetLastErrorStr(pool)) {
                const std::string got(e);
                if (got.size() != 200 || got.find_first_not_of(got[0]) != std::string::npos) {
                    torn = true;
                }
            }
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    a.join();
    b.join();
    EXPECT_FALSE(torn);
    TError_FreeErrorPool(pool);
}

TEST(MixerThread, RunsJoinsAndReportsPriority)
{
    int value = 0;
    SimpleThread* t = SimpleThread_CreateThread([](void* p) { *(int*)p = 5; return 9; }, &value);
    ASSERT_TRUE(t);
    EXPECT_EQ(0, SimpleThread_GetThreadPriority(t));
    int result = 0;
    SimpleThread_WaitThread(t, &result);
    EXPECT_EQ(9, result);
    EXPECT_EQ(5, value);
    EXPECT_EQ(-1, SimpleThread_GetThreadPriority(nullptr));
}

using Vex::LuaHashMap;
using Key = LuaHashMap::Key;

TEST(LuaHashMap, MixesKindsOfKeysAndValues)
{
    LuaHashMap* map = LuaHashMap::Create();
    ASSERT_TRUE(map);
    int object = 0;
    // One key set to a pointer, then to a number: one entry, the number.
    LuaHashMap::SetPointer(map, Key::String("k"), &object);
    LuaHashMap::SetNumber(map, Key::String("k"), 2.5);
    EXPECT_EQ(1u, LuaHashMap::Count(map));
    EXPECT_EQ(2.5, LuaHashMap::GetNumber(map, Key::String("k")));
    EXPECT_EQ(nullptr, LuaHashMap::GetPointer(map, Key::String("k")));

    // A key with a zero byte differs from its prefix.
    const char withZero[] = {'a', '\0', 'b'};
    LuaHashMap::SetInteger(map, Key::String(withZero, 3), 7);
    LuaHashMap::SetInteger(map, Key::String("a"), 8);
    EXPECT_EQ(7, LuaHashMap::GetInteger(map, Key::String(withZero, 3)));
    EXPECT_EQ(8, LuaHashMap::GetInteger(map, Key::String("a")));

    // Integer and number keys are one key.
    LuaHashMap::SetString(map, Key::Integer(3), "three");
    EXPECT_STREQ("three", LuaHashMap::GetString(map, Key::Number(3.0)));
    LuaHashMap::SetString(map, Key::Pointer(&object), "path");
    EXPECT_STREQ("path", LuaHashMap::GetString(map, Key::Pointer(&object)));

    // Missing keys: null, 0, false; a null string key is a no-op.
    EXPECT_EQ(nullptr, LuaHashMap::GetPointer(map, Key::String("missing")));
    EXPECT_EQ(0, LuaHashMap::GetInteger(map, Key::String("missing")));
    EXPECT_FALSE(LuaHashMap::Exists(map, Key::String("missing")));
    EXPECT_EQ(nullptr, LuaHashMap::SetInteger(map, Key::String(nullptr), 1));
    EXPECT_EQ(5u, LuaHashMap::Count(map));

    const char* keys[2] = {nullptr, nullptr};
    EXPECT_EQ(5u, LuaHashMap::GetKeysString(map, keys, 2));

    LuaHashMap::Remove(map, Key::String("k"));
    EXPECT_FALSE(LuaHashMap::Exists(map, Key::String("k")));
    LuaHashMap::Clear(map);
    EXPECT_TRUE(LuaHashMap::IsEmpty(map));
    LuaHashMap::Free(map);
}

TEST(LuaHashMap, SharedMapsKeepSeparateTablesAndIterationSurvivesRemoval)
{
    LuaHashMap* first = LuaHashMap::Create();
    LuaHashMap* second = LuaHashMap::CreateShare(first);
    EXPECT_EQ(first->GetLuaState(), second->GetLuaState());
    LuaHashMap::SetInteger(first, Key::String("only-in-first"), 1);
    EXPECT_FALSE(LuaHashMap::Exists(second, Key::String("only-in-first")));

    for (int i = 0; i < 20; ++i) {
        LuaHashMap::SetInteger(second, Key::String(("key" + std::to_string(i)).c_str()), i);
    }
    int visited = 0;
    LuaHashMap::Iterator it = LuaHashMap::GetIterator(second);
    while (!it.atEnd) {
        ++visited;
        LuaHashMap::RemoveAtIterator(&it);
        LuaHashMap::IteratorNext(&it);
    }
    EXPECT_EQ(20, visited);
    EXPECT_TRUE(LuaHashMap::IsEmpty(second));

    LuaHashMap::Iterator missing = LuaHashMap::GetIteratorForKey(first, Key::String("absent"));
    EXPECT_TRUE(LuaHashMap::IteratorIsNotFound(&missing));
    LuaHashMap::Iterator found = LuaHashMap::GetIteratorForKey(first, Key::String("only-in-first"));
    EXPECT_FALSE(LuaHashMap::IteratorIsNotFound(&found));
    EXPECT_EQ(LUA_TNUMBER, LuaHashMap::ValueTypeAtIterator(&found));

    LuaHashMap::FreeShare(second);
    EXPECT_EQ(1, LuaHashMap::GetInteger(first, Key::String("only-in-first")));
    LuaHashMap::Free(first);
}

} // namespace
