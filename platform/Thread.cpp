/*
 * Runs each TThread body on a std::thread. Start, StartCreatedRunning and StopAndWait claim the
 * start under FMutex and call LaunchBody, which creates the std::thread while still holding
 * FMutex. RunBody runs Execute and then DoTerminate, keeps the first escaping exception, sets
 * FDone and notifies waiters, and deletes the object when FreeOnTerminate. A global count of
 * self-freeing threads lets WaitForSelfFreeingThreads hold the exit until they have gone.
 */
#include "platform/Thread.h"

#include <pthread.h>

#include <chrono>
#include <system_error>

#include "platform/MainThread.h"

namespace {

// Self-freeing threads started and not yet gone (see WaitForSelfFreeingThreads).
std::atomic<int> runningSelfFreeing{0};

// Wraps a function as the body of a suspended, self-freeing thread; its destructor calls
// StopAndWait while its own Execute can still be called.
class TAnonymousThread : public TThread {
public:
    explicit TAnonymousThread(std::function<void()> proc) : TThread(true), FProc(std::move(proc))
    {
        SetFreeOnTerminate(true);
    }
    ~TAnonymousThread() override { StopAndWait(); }

protected:
    void Execute() override { FProc(); }

private:
    std::function<void()> FProc;
};

}  // namespace

TThread::TThread(bool createSuspended) : FCreateSuspended(createSuspended) {}

TThread::~TThread()
{
    // false: the derived part is already gone, so a never-started thread must not be launched from
    // here.
    StopAndWait(false);
    std::thread thread;
    {
        std::lock_guard lock(FMutex);
        thread = std::move(FThread);
    }
    if (!thread.joinable())
        return;
    // A self-freeing thread runs this destructor on itself and cannot join itself.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

TThread* TThread::CreateAnonymousThread(std::function<void()> proc)
{
    return new TAnonymousThread(std::move(proc));
}

void TThread::Start()
{
    {
        std::lock_guard lock(FMutex);
        // The check and the claim share one lock, so of two racing Start calls only one launches.
        if (FStartCalled || !FCreateSuspended)
            throw EThread("Cannot call Start on a running or suspended thread");
        FStartCalled = true;
    }
    LaunchBody();
}

void TThread::StartCreatedRunning()
{
    {
        std::lock_guard lock(FMutex);
        FStartCalled = true;
    }
    LaunchBody();
}

void TThread::LaunchBody()
{
    std::lock_guard lock(FMutex);
    // Read once, before the body can run, and passed to RunBody, so the counter falls once for
    // each rise even if the flag changes later.
    const bool selfFreeing = FreeOnTerminate();
    if (selfFreeing)
        runningSelfFreeing.fetch_add(1);
    try {
        FThread = std::thread([this, selfFreeing] { RunBody(selfFreeing); });
    } catch (const std::system_error& error) {
        if (selfFreeing)
            runningSelfFreeing.fetch_sub(1);
        // Clearing the claim makes IsDone true again, so nobody waits for a body that never
        // started.
        FStartCalled = false;
        throw EThread(std::string("Thread creation error: ") + error.what());
    }
    FThreadId.store(FThread.get_id());
    FHandle.store(static_cast<uintptr_t>(FThread.native_handle()));
    FStarted.store(true);
}

void TThread::LaunchBodyOrGiveUp()
{
    try {
        LaunchBody();
    } catch (const EThread&) {
        // No thread could be made: there is no body to wait for (LaunchBody cleared the start).
    }
}

void TThread::RunBody(bool countedAsSelfFreeing)
{
    {
        // Wait until LaunchBody has published the thread's id and handle.
        std::lock_guard lock(FMutex);
    }
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    // Set after FFatalException is written, so FatalException returns a complete value once this
    // is true.
    FFinished.store(true);
    try {
        DoTerminate();
    } catch (...) {
        // The body's exception wins; one from OnTerminate is kept only when the body threw none.
        if (!FFatalException)
            FFatalException = std::current_exception();
    }
    // Read before FDone is published: once a waiter sees FDone it may destroy a thread that does
    // not free itself, so no member is read after that.
    const bool freeSelf = FreeOnTerminate();
    {
        std::lock_guard lock(FMutex);
        FDone = true;
        FDoneChanged.notify_all();
    }
    if (freeSelf)
        delete this;
    // Last: a program that waited for this count to fall may then destroy what the body used.
    if (countedAsSelfFreeing)
        runningSelfFreeing.fetch_sub(1);
    NotifyMainThreadWaiters();
}

bool WaitForSelfFreeingThreads(uint32_t timeoutMs)
{
    const auto gone = [] { return runningSelfFreeing.load() == 0; };
    if (IsMainThread())
        return WaitWhileServingMainThreadFor(gone, timeoutMs, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Other threads poll every 10 ms; the count is read again after the loop, so a thread that
    // left right at the deadline still counts as gone.
    while (!gone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return gone();
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        Synchronize(OnTerminate);
}

void TThread::Terminate()
{
    FTerminated.store(true);
    TerminationRequested();
}

void TThread::WaitFor()
{
    if (FreeOnTerminate())
        throw EThread("Cannot call WaitFor on a FreeOnTerminate thread");
    if (IsCurrentThread())
        throw EThread("A thread cannot wait for itself");
    WaitUntilDone();
}

bool TThread::IsDone() const
{
    std::lock_guard lock(FMutex);
    return FDone || !FStartCalled;
}

void TThread::WaitUntilDone()
{
    if (IsMainThread()) {
        WaitWhileServingMainThread([this] { return IsDone(); });
        return;
    }
    std::unique_lock lock(FMutex);
    FDoneChanged.wait(lock, [this] { return FDone || !FStartCalled; });
}

std::exception_ptr TThread::FatalException() const
{
    return Finished() ? FFatalException : nullptr;
}

void TThread::StopAndWait()
{
    StopAndWait(true);
}

void TThread::StopAndWait(bool mayStartSuspended)
{
    if (!IsCurrentThread()) {
        bool startNow = false;
        bool running = false;
        {
            std::lock_guard lock(FMutex);
            // With mayStartSuspended a never-started thread is claimed here and launched after
            // Terminate, so its body begins with Terminated already set.
            startNow = mayStartSuspended && !FStartCalled;
            if (startNow)
                FStartCalled = true;
            running = FStartCalled && !FDone;
        }
        if (running) {
            Terminate();
            if (startNow)
                LaunchBodyOrGiveUp();
            WaitUntilDone();
        }
    }
    RemoveQueuedEvents(this);
}

void TThread::NameThreadForDebugging(const std::string& name)
{
    constexpr size_t maxNameBytes = 15;  // the kernel's limit without the terminating zero
    pthread_setname_np(pthread_self(), name.substr(0, maxNameBytes).c_str());
}

void TThread::Synchronize(TThread*, std::function<void()> proc)
{
    // Work a thread waits for is never dropped, so the thread is not needed as a tag here.
    RunInMainThreadAndWait(std::move(proc));
}

void TThread::Queue(TThread* thread, std::function<void()> proc)
{
    if (IsMainThread())
        proc();
    else
        QueueInMainThreadQueue(std::move(proc), thread);
}

void TThread::RemoveQueuedEvents(TThread* thread)
{
    RemoveQueuedForOwner(thread);
}
