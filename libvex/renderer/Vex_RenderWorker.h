// A thread that executes frames while the main thread records the next one.
//
// The GL context belongs to one thread at a time. Submit hands it to the
// worker, which makes it current, runs the job (executing a command stream and
// presenting it) and lets it go again. Claim waits for the job and makes the
// context current on the calling thread again; every GL call outside a job
// comes after a claim (ClaimContext claims from the process's worker, for code
// that does not reach the renderer). At most one job is in flight.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Vex {

class RenderWorker {
public:
    // The platform's GL context, as the worker moves it.
    class Context {
    public:
        virtual ~Context() {}
        // Makes the context current on the calling thread.
        virtual void Bind() const = 0;
        // Lets the context go from the calling thread.
        virtual void Unbind() const = 0;
        // Presents the frame drawn into the context's window (on the thread
        // that has the context current).
        virtual void Present() const = 0;
    };

    class Job {
    public:
        virtual ~Job() {}
        // Runs on the worker with the context current.
        virtual void Run() = 0;
    };

    explicit RenderWorker(const Context& context);
    // Waits for the job in flight and stops the thread; the context is left
    // current on the calling thread.
    ~RenderWorker();

    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Hands job to the worker and returns at once; job must live until the
    // next Claim.
    void Submit(Job& job);
    // Waits for the job in flight, then makes the context current on the
    // calling thread. Nothing on the worker thread itself.
    void Claim();
    // True while a job is in flight (for inspection).
    bool IsBusy() const;
    const Context& GetContext() const { return fContext; }

    // Claims the context from the worker of the process, if one runs: for GL
    // calls outside the renderer (texture and view painting, read-backs).
    static void ClaimContext();

private:
    void Loop();

    const Context& fContext;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    Job* fJob;
    bool fBusy;
    bool fStop;
    // The context is current on the claiming thread (it was made so, or the
    // worker has not had it since).
    bool fClaimed;
    std::thread fThread;
};

} // namespace Vex
