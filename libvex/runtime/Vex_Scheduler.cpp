/*
 * Moves tasks from a lock-free pending list into an array and runs them from there. Append links
 * tasks newest first; Run calls Drain once, which detaches the whole list and restores the order
 * of appending. A task appended by a running task therefore stays pending until the next Run.
 */
#include "Vex_Scheduler.h"

#include "Vex_Runtime.h"

namespace Vex {

Scheduler::Scheduler(Runtime& owner)
    : fOwner(owner), fPending(nullptr), fTasks(owner.GetAllocator()), fRunning(false)
{
}

Scheduler::~Scheduler()
{
    Task* task = fPending.exchange(nullptr, std::memory_order_acquire);
    while (task) {
        Task* next = task->fNext;
        delete task;
        task = next;
    }
    // fTasks deletes the queued tasks.
}

void Scheduler::Append(Task* task)
{
    if (!task) {
        return;
    }
    Task* head = fPending.load(std::memory_order_relaxed);
    // A failed exchange reloads head, so the link is set again on each try. The release order
    // pairs with the acquire in Drain, which then sees the task's contents.
    do {
        task->fNext = head;
    } while (!fPending.compare_exchange_weak(head, task, std::memory_order_release, std::memory_order_relaxed));
}

void Scheduler::Drain()
{
    Task* head = fPending.load(std::memory_order_relaxed);
    while (!fPending.compare_exchange_weak(head, nullptr, std::memory_order_acquire, std::memory_order_relaxed)) {
    }
    const S32 start = fTasks.Length();
    for (Task* task = head; task; task = task->fNext) {
        fTasks.Append(task);
    }
    // The list was newest first: restore the order of appending.
    Task** items = fTasks.WriteAccess();
    // With K already queued and A, B, C appended, the array holds K, C, B, A; swapping indices 1
    // and 3 gives K, A, B, C.
    for (S32 i = start, j = fTasks.Length() - 1; i < j; ++i, --j) {
        Task* t = items[i];
        items[i] = items[j];
        items[j] = t;
    }
    for (S32 i = start; i < fTasks.Length(); ++i) {
        items[i]->fNext = nullptr;
    }
}

void Scheduler::Run()
{
    fRunning = true;
    Drain();
    for (S32 i = 0; i < fTasks.Length();) {
        Task* task = fTasks[i];
        if (task->IsKeep()) {
            (*task)(*this);
            ++i;
        } else {
            // Leaves the array before its call, so the following task moves to index i, which is
            // not advanced.
            fTasks.Release(i);
            (*task)(*this);
            delete task;
        }
    }
    fRunning = false;
}

} // namespace Vex
