// Allocator handle, growable arrays and owning pointer arrays.
#include "Vex_Allocator.h"
#include "Vex_Array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FoundationAllocator, OneProcessHandleSharedByItsUsers)
{
    // The count belongs to the whole process and other code may hold the handle already, so the
    // checks below are relative to this value.
    const S32 before = Vex_AllocatorUseCount();
    Vex_Allocator* first = Vex_AllocatorCreate();
    Vex_Allocator* second = Vex_AllocatorCreate();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Vex_AllocatorUseCount(), before + 2);

    // A handle that is not the process handle is ignored, not freed.
    int foreign = 0;
    // Only the address matters here: it differs from the process handle, and the call must neither
    // lower the count nor free it.
    Vex_AllocatorDestroy(reinterpret_cast<Vex_Allocator*>(&foreign));
    Vex_AllocatorDestroy(nullptr);
    EXPECT_EQ(Vex_AllocatorUseCount(), before + 2);

    Vex_AllocatorDestroy(second);
    EXPECT_EQ(Vex_AllocatorUseCount(), before + 1);
    Vex_AllocatorDestroy(first);
    EXPECT_EQ(Vex_AllocatorUseCount(), before);
    // With other users present, the extra call would take away one of their uses, so it is tried
    // only when the count is really zero.
    if (before == 0) {
        // Giving back more than was taken changes nothing.
        Vex_AllocatorDestroy(first);
        EXPECT_EQ(Vex_AllocatorUseCount(), 0);
    }
}

TEST(FoundationArray, AppendingOneAtATimeGrowsByTheCapacityRule)
{
    Vex::Array<int> array(nullptr);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.ReadAccess(), nullptr);
    std::vector<S32> capacities;
    for (int i = 0; i < 257; ++i) {
        const S32 before = array.Capacity();
        array.Append(i);
        if (array.Capacity() != before) {
            capacities.push_back(array.Capacity());
        }
        // Grown only when full.
        EXPECT_EQ(array.Capacity() != before, before == i) << "append " << i;
    }
    // Growth doubles up to 64 and then adds 64 each time: 64 gives 128, 128 gives 192, 256 gives
    // 320. The first block has 8 places because the rule starts from at least 4.
    EXPECT_EQ(capacities, (std::vector<S32>{8, 16, 32, 64, 128, 192, 256, 320}));
    ASSERT_EQ(array.Length(), 257);
    for (int i = 0; i < 257; ++i) {
        ASSERT_EQ(array[i], i);
    }
}

TEST(FoundationArray, NinthAppendGrowsFromEightToSixteen)
{
    Vex::Array<double> array(nullptr);
    array.Append(1.0);
    EXPECT_EQ(array.Capacity(), 8);
    for (int i = 0; i < 7; ++i) {
        array.Append(2.0);
    }
    EXPECT_EQ(array.Capacity(), 8);
    array.Append(3.0);
    EXPECT_EQ(array.Capacity(), 16);
    EXPECT_EQ(array[0], 1.0);
    EXPECT_EQ(array[8], 3.0);
}

TEST(FoundationArray, ExpandCapacityTable)
{
    // Each row follows one rule: take the largest of the capacity, minLength and 4, then add the
    // smaller of that number and 64. So {8, 9} gives 9 + 9 = 18, {5, 0} gives 5 + 5 = 10 and {200,
    // 10} gives 200 + 64 = 264.
    struct Case {
        S32 capacity;   // preallocated before the call
        S32 minLength;
        S32 expected;
    };
    const Case cases[] = {
        {8, 100, 164}, {0, 2, 8}, {0, 0, 8}, {4, 0, 8}, {5, 0, 10}, {64, 0, 128},
        {100, 0, 164}, {8, 9, 18}, {200, 10, 264},
    };
    for (const Case& c : cases) {
        Vex::Array<int> array(nullptr);
        if (c.capacity) {
            array.Reserve(c.capacity);
        }
        // Expand hands back the block it replaced and leaves freeing it to the caller. free
        // accepts null, so the rows without a first block need no special case.
        void* old = array.Expand(sizeof(int), c.minLength);
        std::free(old);
        EXPECT_EQ(array.Capacity(), c.expected) << c.capacity << " / " << c.minLength;
        EXPECT_NE(array.ReadAccess(), nullptr);
    }
}

TEST(FoundationArray, PadToLengthFillsWithZeroBytes)
{
    Vex::Array<int> array(nullptr);
    // The result tells whether the block had to grow: true here and for length 100, false when the
    // target fits the capacity.
    EXPECT_TRUE(array.PadToLength(3));
    EXPECT_EQ(array.Capacity(), 8);
    ASSERT_EQ(array.Length(), 3);
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[1], 0);
    EXPECT_EQ(array[2], 0);

    // Growing the length within the capacity also gives zeros, whatever the
    // block held before.
    array[0] = 7;
    array[1] = 7;
    array[2] = 7;
    array.Remove(0, 3);
    EXPECT_EQ(array.Length(), 0);
    EXPECT_FALSE(array.PadToLength(2));
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[1], 0);

    // A shorter target changes nothing.
    array[0] = 5;
    EXPECT_FALSE(array.PadToLength(1));
    EXPECT_EQ(array.Length(), 2);
    EXPECT_EQ(array[0], 5);

    // Beyond the capacity: c = max(n, 4), c + min(c, 64); elements kept.
    EXPECT_TRUE(array.PadToLength(100));
    EXPECT_EQ(array.Capacity(), 164);
    EXPECT_EQ(array[0], 5);
    EXPECT_EQ(array[99], 0);
}

TEST(FoundationArray, RemoveTable)
{
    // Rows start from {0, 1, 2}. A count that runs past the end is clipped, while a start outside
    // the elements or a count below 1 leaves the array alone.
    struct Case {
        S32 index;
        S32 count;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, 5, {0}},          // clipped to the end
        {0, 1, {1, 2}},
        {1, 1, {0, 2}},
        {2, 1, {0, 1}},
        {0, 3, {}},
        {3, 1, {0, 1, 2}},    // at the end: nothing
        {7, 2, {0, 1, 2}},    // past the end: nothing
        {-1, 2, {0, 1, 2}},   // before the start: nothing
        {1, 0, {0, 1, 2}},
        {1, -4, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Vex::Array<int> array(nullptr);
        for (int i = 0; i < 3; ++i) {
            array.Append(i);
        }
        array.Remove(c.index, c.count);
        std::vector<int> got(array.ReadAccess(), array.ReadAccess() + array.Length());
        EXPECT_EQ(got, c.expected) << "Remove(" << c.index << ", " << c.count << ")";
        // Removing never shrinks the block.
        EXPECT_EQ(array.Capacity(), 8);
    }
}

TEST(FoundationArray, InsertShiftsTheTail)
{
    Vex::Array<int> array(nullptr);
    // The contents go from {3} to {1, 3}, then {1, 2, 3}; the last call uses an index equal to the
    // length and so appends.
    array.Insert(0, 3);
    array.Insert(0, 1);
    array.Insert(1, 2);
    array.Insert(3, 4);
    std::vector<int> got(array.ReadAccess(), array.ReadAccess() + array.Length());
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4}));

    // Inserting into a full array at the front keeps every element.
    Vex::Array<int> full(nullptr);
    for (int i = 0; i < 8; ++i) {
        full.Append(i);
    }
    // All 8 places are taken, so this one call has to grow the block and shift the elements, and
    // the value i ends at index i + 1.
    full.Insert(0, -1);
    ASSERT_EQ(full.Length(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(full[i], i - 1);
    }
}

TEST(FoundationArray, AppendingAnOwnElementWhileFullCopiesTheValueFirst)
{
    Vex::Array<int> array(nullptr);
    for (int i = 0; i < 8; ++i) {
        array.Append(100 + i);
    }
    ASSERT_EQ(array.Capacity(), 8);
    array.Append(array[3]);   // the reference points into the block being replaced
    EXPECT_EQ(array[8], 103);
    // Here there is room and no new block, but the shift moves 107 into index 8. Reading the
    // reference after the shift would insert 107 instead of 103.
    array.Insert(0, array[8]);
    EXPECT_EQ(array[0], 103);
    EXPECT_EQ(array[1], 100);
}

TEST(FoundationArray, EmptyKeepsTheBlockAndReserveOnlyOnAnEmptyArray)
{
    Vex::Array<int> array(nullptr);
    array.Reserve(20);
    EXPECT_EQ(array.Capacity(), 20);
    EXPECT_EQ(array.Length(), 0);
    for (int i = 0; i < 5; ++i) {
        array.Append(i);
    }
    // Keeping the address shows that Empty reuses the same memory and does not allocate an equal
    // block.
    const int* block = array.ReadAccess();
    array.Empty();
    EXPECT_EQ(array.Length(), 0);
    EXPECT_EQ(array.Capacity(), 20);
    EXPECT_EQ(array.ReadAccess(), block);
    array.Reserve(4);   // holds a block already: nothing
    EXPECT_EQ(array.Capacity(), 20);
}

TEST(FoundationArray, CopiesAndMovesOwnTheirBlocks)
{
    Vex::Array<int> source(nullptr);
    for (int i = 0; i < 5; ++i) {
        source.Append(i * i);
    }
    Vex::Array<int> copy(source);
    EXPECT_EQ(copy.Length(), 5);
    // A copy is sized to the length, 5, not to the source's capacity of 8. It is full at once, so
    // the next append grows it to 5 + 5 = 10.
    EXPECT_EQ(copy.Capacity(), 5);
    EXPECT_NE(copy.ReadAccess(), source.ReadAccess());
    copy[0] = 99;
    EXPECT_EQ(source[0], 0);
    copy.Append(5);   // full copy grows
    EXPECT_EQ(copy.Capacity(), 10);

    // The move takes over the block and leaves the old owner empty with a null pointer, so the
    // memory has one owner and is freed once.
    Vex::Array<int> moved(std::move(copy));
    EXPECT_EQ(moved.Length(), 6);
    EXPECT_EQ(copy.Length(), 0);
    EXPECT_EQ(copy.ReadAccess(), nullptr);

    Vex::Array<int> assigned(nullptr);
    assigned = source;
    EXPECT_EQ(assigned[4], 16);
}

// --- PtrArray

struct Tracked {
    explicit Tracked(std::vector<int>* log, int id) : fLog(log), fId(id) {}
    virtual ~Tracked() { fLog->push_back(fId); }
    std::vector<int>* fLog;
    int fId;
};

// Changes the array while the array is deleting it. This destructor body runs before the base one,
// so fLog is still usable here and the new element exists before this object's own id is logged.
// fOwner is only borrowed.
struct AppendsOnDestruction : Tracked {
    AppendsOnDestruction(std::vector<int>* log, int id, Vex::PtrArray<Tracked>* owner)
        : Tracked(log, id), fOwner(owner)
    {
    }
    ~AppendsOnDestruction() override { fOwner->Append(new Tracked(fLog, 100 + fId)); }
    Vex::PtrArray<Tracked>* fOwner;
};

TEST(FoundationPtrArray, EmptyDeletesElementsFirstToLast)
{
    std::vector<int> log;
    Vex::PtrArray<Tracked> array(nullptr);
    array.Append(new Tracked(&log, 1));
    // A null element is allowed and leaves no trace in the log.
    array.Append(nullptr);
    array.Append(new Tracked(&log, 2));
    array.Append(new Tracked(&log, 3));
    array.Empty();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(array.Length(), 0);
}

TEST(FoundationPtrArray, ElementAppendedByADestructorMovesToTheFront)
{
    std::vector<int> log;
    {
        // The inner scope ends the array's life before the last check, while the log declared
        // outside it is still alive.
        Vex::PtrArray<Tracked> array(nullptr);
        // Fill to capacity so that the appending destructor also regrows the block.
        for (int i = 0; i < 7; ++i) {
            array.Append(new Tracked(&log, i));
        }
        // This is the eighth element and fills the first block of 8. The append made during Empty
        // therefore replaces the block while it is being walked.
        array.Append(new AppendsOnDestruction(&log, 7, &array));
        array.Empty();
        // 107 is absent: the element added on the way survives this Empty and becomes the sole
        // element.
        EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        ASSERT_EQ(array.Length(), 1);
        ASSERT_NE(array[0], nullptr);
        EXPECT_EQ(array[0]->fId, 107);
    }
    // Destroying the array deletes what is left.
    EXPECT_EQ(log.back(), 107);
}

TEST(FoundationPtrArray, RemoveAndReleaseDoNotDelete)
{
    std::vector<int> log;
    Vex::PtrArray<Tracked> array(nullptr);
    Tracked* kept = new Tracked(&log, 1);
    array.Append(kept);
    array.Append(new Tracked(&log, 2));
    // Release closes the gap and passes ownership to the caller. An index past the end gives null
    // and changes nothing.
    EXPECT_EQ(array.Release(0), kept);
    EXPECT_EQ(array.Release(5), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(array.Length(), 1);
    // The released object is the caller's to delete. The other one still belongs to the array and
    // is deleted when the test ends, after this check but before the log, which was declared
    // first.
    delete kept;
    EXPECT_EQ(log, (std::vector<int>{1}));
}

} // namespace
