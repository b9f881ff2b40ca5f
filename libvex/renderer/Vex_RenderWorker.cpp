/*
 * Runs render jobs on one background thread and passes the GL context between it and the
 * submitting thread. Submit posts a job, Loop runs it, and Claim asks for the context and binds it
 * once the worker has let go. One mutex and one condition variable guard the job, the flags and
 * the holder.
 */
#include "Vex_RenderWorker.h"

namespace Vex {

namespace {

// The process's worker (one GL context per process). Set and cleared by the
// thread that owns the worker, and read by that thread only.
RenderWorker* sWorker = nullptr;

} // namespace

// The context starts current on the thread that makes the worker.
RenderWorker::RenderWorker(const Context& context)
    : fContext(context), fJob(nullptr), fBusy(false), fReleaseAsked(false), fStop(false), fHolder(kClaimer)
{
    // Started in the body, when the fields that Loop reads are already set.
    fThread = std::thread([this]() { Loop(); });
    sWorker = this;
}

RenderWorker::~RenderWorker()
{
    Claim();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStop = true;
    }
    fChanged.notify_all();
    fThread.join();
    if (sWorker == this) {
        sWorker = nullptr;
    }
}

void RenderWorker::Submit(Job& job)
{
    Wait();
    std::unique_lock<std::mutex> lock(fMutex);
    if (fHolder == kClaimer) {
        // A context is current on one thread at a time, so this thread lets go before the worker
        // binds.
        fContext.Unbind();
        fHolder = kNobody;
    }
    fJob = &job;
    fBusy = true;
    lock.unlock();
    fChanged.notify_all();
}

void RenderWorker::Wait()
{
    if (std::this_thread::get_id() == fThread.get_id()) {
        return;
    }
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [this]() { return !fBusy; });
}

void RenderWorker::Claim()
{
    if (std::this_thread::get_id() == fThread.get_id()) {
        return;
    }
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [this]() { return !fBusy; });
    if (fHolder == kClaimer) {
        return;
    }
    if (fHolder == kWorker) {
        fReleaseAsked = true;
        fChanged.notify_all();
        fChanged.wait(lock, [this]() { return fHolder == kNobody; });
    }
    fContext.Bind();
    fHolder = kClaimer;
}

bool RenderWorker::IsBusy() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fBusy;
}

void RenderWorker::ClaimContext()
{
    if (sWorker) {
        sWorker->Claim();
    }
}

void RenderWorker::Loop()
{
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;) {
        fChanged.wait(lock, [this]() { return fJob != nullptr || fReleaseAsked || fStop; });
        if (fReleaseAsked) {
            fReleaseAsked = false;
            if (fHolder == kWorker) {
                fContext.Unbind();
                fHolder = kNobody;
            }
            fChanged.notify_all();
            continue;
        }
        if (!fJob) {
            return;
        }
        Job* job = fJob;
        if (fHolder != kWorker) {
            fContext.Bind();
            fHolder = kWorker;
        }
        // Unlocked during the job, so that IsBusy can take the mutex meanwhile.
        lock.unlock();
        job->Run();
        lock.lock();
        // Cleared only after Run, since waiters may then reuse or delete the job.
        fJob = nullptr;
        fBusy = false;
        fChanged.notify_all();
    }
}

} // namespace Vex
