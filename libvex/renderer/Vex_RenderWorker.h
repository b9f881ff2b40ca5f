// A thread that executes frames while the main thread records the next one.
//
// The GL context belongs to one thread at a time. Submit hands it to the
// worker, which makes it current (unless it still is), runs the job (executing
// a command stream and presenting it) and keeps it for the next job. Wait
// only waits for the job; Claim also takes the context back: the worker lets
// it go and the calling thread makes it current. Every GL call outside a job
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
        // Makes the window's (or pbuffer's) own framebuffer the target.
        virtual void BindScreen() const = 0;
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
    // Claims the context and stops the thread.
    ~RenderWorker();

    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Hands job to the worker and returns at once; job must live until the
    // next Wait or Claim.
    void Submit(Job& job);
    // Waits for the job in flight; the worker keeps the context.
    void Wait();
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
    enum Holder { kClaimer, kWorker, kNobody };

    void Loop();

    const Context& fContext;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    Job* fJob;
    bool fBusy;
    bool fReleaseAsked;
    bool fStop;
    Holder fHolder;
    std::thread fThread;
};

} // namespace Vex
