// Counter cells, counted pointers, validity tokens and shared/weak pointers.
#include "Vex_CountedPtr.h"
#include "Vex_RefCount.h"
#include "Vex_SharedPtr.h"
#include "Vex_ValidityToken.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each destruction adds one to an outside counter, so a test can still read how often an object
// died after its memory is gone. The counter must outlive the object, hence the int declared first
// in each test.
struct Counted {
    explicit Counted(int* deaths) : fDeaths(deaths) {}
    // Virtual because handles to the base type delete derived objects; destroying a DerivedCounted
    // still runs this body once and so adds exactly one.
    virtual ~Counted() { ++*fDeaths; }
    int* fDeaths;
};

struct DerivedCounted : Counted {
    using Counted::Counted;
};

// A new cell starts at 0, so its creator must call Retain before the first Release. Release
// answers true just when it dropped the last reference, which tells the caller to destroy what the
// cell guarded.
TEST(FoundationRefCount, ReleaseTable)
{
    // Null counts as no reference to drop, so the answer is false and no caller would go on to
    // delete.
    EXPECT_FALSE(Vex::RefCount::Release(nullptr));

    S32* cell = Vex::RefCount::New();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, 0);
    Vex::RefCount::Retain(cell);
    Vex::RefCount::Retain(cell);
    EXPECT_EQ(*cell, 2);
    EXPECT_FALSE(Vex::RefCount::Release(cell));
    EXPECT_EQ(*cell, 1);
    // The count goes from 1 to 0 here, and the cell must not be read afterwards.
    EXPECT_TRUE(Vex::RefCount::Release(cell));   // the cell is freed here
}

TEST(FoundationCountedPtr, LastHolderDeletesTheObject)
{
    int deaths = 0;
    {
        // The pointer is held as its base type while the object is derived, so the later deletion
        // goes through the virtual destructor.
        Vex::CountedPtr<Counted> first(new DerivedCounted(&deaths));
        EXPECT_EQ(first.GetCount(), 1);
        {
            Vex::CountedPtr<Counted> second(first);
            Vex::CountedPtr<Counted> third;
            // Copying took the count from 1 to 2, and assigning to an empty pointer takes it to 3.
            third = second;
            EXPECT_EQ(first.GetCount(), 3);
            EXPECT_EQ(third.Get(), first.Get());
            third = third;   // self-assignment changes nothing
            EXPECT_EQ(first.GetCount(), 3);
        }
        // Leaving the inner scope dropped two of three holders, so the object survives with a
        // count of 1.
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(first.GetCount(), 1);

        // Reassigning the last holder deletes the old object at once.
        first = Vex::CountedPtr<Counted>(new Counted(&deaths));
        EXPECT_EQ(deaths, 1);
        first.Reset();
        EXPECT_EQ(deaths, 2);
        EXPECT_TRUE(first.IsNull());
    }
    // The pointer was already empty when its scope ended, so its destructor deletes nothing more.
    EXPECT_EQ(deaths, 2);

    Vex::CountedPtr<Counted> none(nullptr);
    EXPECT_TRUE(none.IsNull());
    // A null pointer reports 0 holders rather than 1, since there is no object to count.
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(FoundationValidityToken, CellCountsHoldersAndState)
{
    Vex::ValidityToken empty;
    EXPECT_FALSE(empty.IsValid());
    empty.Invalidate();   // nothing to mark
    EXPECT_EQ(empty.GetCellValue(), 0);

    // Tokens live on the heap so that the test can choose the order in which the holders go away.
    auto* first = new Vex::ValidityToken;
    first->Create();
    EXPECT_TRUE(first->IsValid());
    EXPECT_EQ(first->GetCellValue(), 256);
    auto* second = new Vex::ValidityToken(*first);
    auto* third = new Vex::ValidityToken;
    *third = *second;
    // Each holder adds 256 to the shared cell: three holders give 3 * 256 = 768.
    EXPECT_EQ(first->GetCellValue(), 768);

    first->Invalidate();
    // Invalidating fills the low part with 255 and leaves the holders alone: 768 + 255 = 1023.
    // Every sharer reads the same cell, so all three turn invalid together.
    EXPECT_EQ(first->GetCellValue(), 1023);
    EXPECT_FALSE(first->IsValid());
    EXPECT_FALSE(second->IsValid());
    EXPECT_FALSE(third->IsValid());

    // Assignment to itself and between sharers changes nothing.
    *third = *third;
    *third = *first;
    EXPECT_EQ(third->GetCellValue(), 1023);

    delete first;
    // A departing holder takes off 256 and keeps the invalid mark: 1023 - 256 = 767, then 511 for
    // the last one.
    EXPECT_EQ(second->GetCellValue(), 767);
    delete third;
    EXPECT_EQ(second->GetCellValue(), 511);
    delete second;   // 511 is below 512: the last holder frees the cell
}

TEST(FoundationValidityToken, ReassignAndRecreate)
{
    Vex::ValidityToken a;
    a.Create();
    Vex::ValidityToken b;
    b.Create();
    Vex::ValidityToken c(a);
    c = b;   // leaves a's cell, joins b's
    EXPECT_EQ(a.GetCellValue(), 256);
    EXPECT_EQ(b.GetCellValue(), 512);
    c = Vex::ValidityToken();   // an empty token
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(b.GetCellValue(), 256);

    // Creating again gives a fresh, valid cell; the old sharers stay invalid.
    Vex::ValidityToken d(a);
    a.Invalidate();
    a.Create();
    EXPECT_TRUE(a.IsValid());
    // The old cell held a and d, 512, and became 767 when invalidated. Creating again makes a
    // leave it, so d is left with 767 - 256 = 511 while a starts over at 256.
    EXPECT_EQ(a.GetCellValue(), 256);
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(d.GetCellValue(), 511);
}

TEST(FoundationSharedPtr, StrongAndWeakLifetime)
{
    int deaths = 0;
    // Declared outside the scope so that it outlives every strong handle and can still look at the
    // block.
    Vex::WeakPtr<Counted> weak;
    {
        Vex::SharedPtr<Counted> first(new Counted(&deaths));
        const Vex::UseCount* block = first.GetCount().GetBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetStrongCount(), 1);
        // The strong handles together hold one weak count, so a block without any weak pointer
        // already shows 1.
        EXPECT_EQ(block->GetWeakCount(), 1);
        Vex::SharedPtr<Counted> second(first);
        weak = second;
        EXPECT_EQ(block->GetStrongCount(), 2);
        EXPECT_EQ(block->GetWeakCount(), 2);
        EXPECT_TRUE(weak.IsValid());
        Vex::SharedPtr<Counted> locked = weak.Lock();
        EXPECT_EQ(locked.Get(), first.Get());
        // Locking adds a strong holder of its own, which keeps the pointee alive for as long as
        // the result exists.
        EXPECT_EQ(block->GetStrongCount(), 3);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(weak.IsValid());
    EXPECT_EQ(weak.GetCount().GetBlock()->GetStrongCount(), 0);
    // The strong handles gave back their joint weak count when the last of them went, 2 - 1 = 1.
    // What remains belongs to the weak pointer and keeps the block readable.
    EXPECT_EQ(weak.GetCount().GetBlock()->GetWeakCount(), 1);

    // Locking a weak pointer whose pointee is gone gives an empty pointer.
    Vex::SharedPtr<Counted> late(weak);
    EXPECT_TRUE(late.IsNull());
    EXPECT_EQ(late.Get(), nullptr);
    EXPECT_EQ(late.GetCount().GetBlock(), nullptr);
    weak.Reset();   // the block goes with the last weak handle
    EXPECT_EQ(deaths, 1);
}

TEST(FoundationSharedPtr, AssignmentKeepsCountsRight)
{
    int deaths = 0;
    Vex::SharedPtr<Counted> a(new Counted(&deaths));
    Vex::SharedPtr<Counted> b(a);
    const Vex::UseCount* block = a.GetCount().GetBlock();

    // Self-assignment and assignment from another handle of the same block.
    a = a;
    a = b;
    EXPECT_EQ(block->GetStrongCount(), 2);
    // A bare count is a strong holder too, so it raises 2 to 3 and can keep the pointee alive
    // without a pointer beside it.
    Vex::SharedCount count(a.GetCount());
    count = count;
    count = b.GetCount();
    EXPECT_EQ(block->GetStrongCount(), 3);

    // Replacing the last strong handle deletes the old pointee once.
    Vex::SharedPtr<Counted> other(new Counted(&deaths));
    count = other.GetCount();
    a = other;
    // The old block had three strong holders: count, a and b. They move over one by one, and this
    // last move deletes the old pointee, after which the raw block pointer must not be used.
    b = other;
    EXPECT_EQ(deaths, 1);

    // Derived-to-base sharing.
    Vex::SharedPtr<DerivedCounted> derived(new DerivedCounted(&deaths));
    Vex::SharedPtr<Counted> base(derived);
    EXPECT_TRUE(base == derived);
    // One of two strong holders leaves, so the object stays until the base handle is reset too.
    derived.Reset();
    EXPECT_EQ(deaths, 1);
    base.Reset();
    EXPECT_EQ(deaths, 2);

    Vex::SharedPtr<Counted> none(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(Vex::WeakPtr<Counted>(none).IsValid());
}

TEST(FoundationSharedPtr, StrongReferenceIsNeverRevivedFromADeadBlock)
{
    int deaths = 0;
    // Holding the count alone, without a pointee, tests the rule at the level where strong and
    // weak references meet.
    Vex::WeakCount weak;
    {
        Vex::SharedPtr<Counted> owner(new Counted(&deaths));
        weak = owner.GetCount();
    }
    ASSERT_EQ(deaths, 1);
    ASSERT_FALSE(weak.IsValid());
    Vex::SharedCount fromWeak(weak);
    EXPECT_EQ(fromWeak.GetBlock(), nullptr);
    Vex::SharedCount assigned;
    assigned = weak;
    EXPECT_EQ(assigned.GetBlock(), nullptr);
    // Neither attempt touched the counts. Raising strong from 0 back to 1 would lead to a second
    // deletion of the pointee.
    EXPECT_EQ(weak.GetBlock()->GetStrongCount(), 0);
    EXPECT_EQ(weak.GetBlock()->GetWeakCount(), 1);
}

TEST(FoundationSharedPtr, SharedStringAndLog)
{
    Vex::SharedPtr<std::string> text(new std::string("message"));
    EXPECT_EQ(*text, "message");
    EXPECT_EQ(text->size(), 7u);

    testing::internal::CaptureStdout();
    Vex::SharedCount().Log();
    Vex::WeakCount().Log();
    text.Log();
    // Pushes out text still buffered by stdio before the capture is read.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\t[SharedCount] UseCount is NULL."), std::string::npos);
    EXPECT_NE(out.find("\t[WeakCount] UseCount is NULL."), std::string::npos);
    EXPECT_NE(out.find("\tstrong(1)\tweak(1)"), std::string::npos);
    // The log calls write no line end, so ending the line is up to the caller.
    EXPECT_EQ(out.find('\n'), std::string::npos);
}

} // namespace
