// The per-frame task queue of a Runtime: the only way work crosses from other
// threads to the main thread.
#pragma once

#include "Vex_Array.h"

#include <atomic>

namespace Vex {

class Runtime;
class Scheduler;

// Base of all scheduled work. A task that keeps itself runs every frame until
// it clears its keep flag; other tasks run once and are deleted.
class Task {
public:
    explicit Task(bool keep = false) : fKeep(keep), fNext(nullptr) {}
    virtual ~Task() = default;

    virtual void operator()(Scheduler& sender) = 0;

    bool IsKeep() const { return fKeep; }
    void SetKeep(bool keep) { fKeep = keep; }

private:
    friend class Scheduler;

    bool fKeep;
    Task* fNext;
};

class Scheduler {
public:
    explicit Scheduler(Runtime& owner);
    // Deletes every pending and queued task without running it.
    ~Scheduler();

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Hands a task to the scheduler; it runs at the next Run. Callable from any
    // thread; lock-free and allocation-free. The scheduler owns the task.
    void Append(Task* task);

    // Runs the queued tasks in the order they were appended. Main thread only.
    // Tasks appended while it runs wait for the next Run.
    void Run();

    bool IsRunning() const { return fRunning; }
    Runtime& GetOwner() const { return fOwner; }

private:
    // Takes the pending list and appends it, oldest first, to the tasks array.
    void Drain();

    Runtime& fOwner;
    std::atomic<Task*> fPending;
    PtrArray<Task> fTasks;
    bool fRunning;
};

} // namespace Vex
