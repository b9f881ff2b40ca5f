#include "Vex_RenderWorker.h"

namespace Vex {

namespace {

// The process's worker (one GL context per process). Set and cleared by the
// thread that owns the worker, and read by that thread only.
RenderWorker* sWorker = nullptr;

} // namespace

RenderWorker::RenderWorker(const Context& context)
    : fContext(context), fJob(nullptr), fBusy(false), fStop(false), fClaimed(true)
{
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
    Claim();
    fContext.Unbind();
    fClaimed = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fJob = &job;
        fBusy = true;
    }
    fChanged.notify_all();
}

void RenderWorker::Claim()
{
    if (std::this_thread::get_id() == fThread.get_id()) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this]() { return !fBusy; });
    }
    if (!fClaimed) {
        fContext.Bind();
        fClaimed = true;
    }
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
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fChanged.wait(lock, [this]() { return fJob != nullptr || fStop; });
            if (!fJob) {
                return;
            }
            job = fJob;
        }
        fContext.Bind();
        job->Run();
        fContext.Unbind();
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fJob = nullptr;
            fBusy = false;
        }
        fChanged.notify_all();
    }
}

} // namespace Vex
