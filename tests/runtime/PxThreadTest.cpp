/*
 * Tests the TPxThread worker base, FreeThreadInBackground, the main-thread dispatch calls and
 * anonymous threads. TStubbornThread blocks on a shared event until the test sets it, and marks a
 * shared flag once its destructor has stopped it. Both are shared pointers so that a thread handed
 * to FreeThreadInBackground can outlive the call and still reach them. Timing checks use only
 * lower bounds, and completion is observed by serving the main-thread queue until a flag changes.
 */
#include "runtime/px_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Event.h"
#include "platform/MainThread.h"
#include "platform/MainThreadFixture.h"

namespace {

// A worker whose body waits until the test releases it, ignoring Terminated meanwhile, and that
// tells the test when it has been freed.
class TStubbornThread : public TPxThread {
public:
    // Passing true creates the thread suspended, so it runs only once Start is called.
    TStubbornThread(std::shared_ptr<TEvent> release, std::shared_ptr<std::atomic<bool>> freed)
        : TPxThread(true), FRelease(std::move(release)), FFreed(std::move(freed))
    {
    }
    ~TStubbornThread() override
    {
        // Stopping first means the freed flag is set only after the body has returned.
        StopAndWait();
        FFreed->store(true);
    }

protected:
    // The body ignores Terminated, so only setting the release event lets the thread end.
    void Execute() override { FRelease->WaitFor(INFINITE); }

private:
    std::shared_ptr<TEvent> FRelease;
    std::shared_ptr<std::atomic<bool>> FFreed;
};

class TQuickThread : public TPxThread {
public:
    using TPxThread::TPxThread;
    ~TQuickThread() override { StopAndWait(); }

protected:
    void Execute() override {}
};

class PxThreadTest : public MainThreadFixture {
protected:
    // Shared with each stubborn thread so the event and flag stay valid however late the thread is
    // freed.
    std::shared_ptr<TEvent> release = std::make_shared<TEvent>(true, false);
    std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);

    std::unique_ptr<TStubbornThread> StartedStubbornThread()
    {
        auto thread = std::make_unique<TStubbornThread>(release, freed);
        thread->Start();
        return thread;
    }
};

TEST_F(PxThreadTest, StartingAStartedThreadReportsItsStateInTheMessage)
{
    // One thread is created suspended then started, the other starts running at creation; both are
    // started once already.
    auto suspended = std::make_unique<TQuickThread>(true);
    suspended->Start();
    auto running = TThread::CreateRunning<TQuickThread>();
    struct TCase {
        TPxThread& thread;
        const char* createdSuspended;
    };
    // Both threads must reject a second Start, each reporting SP for how it was created.
    for (const TCase& c : {TCase{*suspended, "SP=1"}, TCase{*running, "SP=0"}}) {
        try {
            c.thread.Start();
            ADD_FAILURE() << "a second Start was accepted";
        } catch (const EThread& error) {
            const std::string message = error.what();
            // An rfind at position 0 tests that the message begins with the prefix.
            EXPECT_EQ(message.rfind("Thread start failed (F=", 0), 0u) << message;
            EXPECT_NE(message.find(" Ex=0 LE="), std::string::npos) << message;
            EXPECT_NE(message.find(c.createdSuspended), std::string::npos) << message;
            EXPECT_NE(message.find(" ST=1)"), std::string::npos) << message;
            // A message containing H=0 would mean a started thread reported no handle.
            EXPECT_EQ(message.find(" H=0 "), std::string::npos) << "a started thread has a handle: " << message;
        }
    }
}

TEST_F(PxThreadTest, FreeingInTheBackgroundReturnsAfterTheTimeoutAndFreesTheThreadWhenItEnds)
{
    // Called from the main thread and from a worker: both wait the timeout (a lower bound only, so
    // a slow machine cannot fail it), then give up waiting while the thread runs.
    using Clock = std::chrono::steady_clock;
    constexpr int32_t timeoutMs = 50;
    constexpr auto timeout = std::chrono::milliseconds(timeoutMs);
    const auto start = Clock::now();
    // The thread is still blocked, so the call must wait the full 50 ms and then return without
    // freeing it.
    FreeThreadInBackground(StartedStubbornThread(), timeoutMs);
    EXPECT_GE(Clock::now() - start, timeout) << "returned without waiting";
    EXPECT_FALSE(freed->load());
    release->SetEvent();
    // Once released, the thread ends and is freed while the main-thread queue is served.
    EXPECT_TRUE(ServeUntil([&] { return freed->load(); }));

    // The shared event and flag are reset so the second round starts from the same state.
    release->ResetEvent();
    freed->store(false);
    std::unique_ptr<TThread> thread = StartedStubbornThread();
    Clock::duration waited{};
    // The second round repeats the call from a worker thread, which must also wait the timeout.
    std::thread caller([&thread, &waited] {
        const auto callerStart = Clock::now();
        FreeThreadInBackground(std::move(thread), timeoutMs);
        waited = Clock::now() - callerStart;
    });
    caller.join();
    EXPECT_GE(waited, timeout) << "returned without waiting";
    EXPECT_FALSE(freed->load());
    release->SetEvent();
    EXPECT_TRUE(ServeUntil([&] { return freed->load(); }));
}

TEST_F(PxThreadTest, FreeingAFinishedThreadInTheBackgroundFreesItBeforeReturning)
{
    release->SetEvent();
    auto thread = StartedStubbornThread();
    ASSERT_TRUE(ServeUntil([&] { return thread->Finished(); }));
    // The terminator may be gone before the wait starts; the wait still ends at once.
    FreeThreadInBackground(std::move(thread), generousTimeoutMs);
    EXPECT_TRUE(freed->load());
}

TEST_F(PxThreadTest, ATimeoutOfZeroDoesNotWaitAndANullThreadIsIgnored)
{
    // A null thread is ignored even with a nonzero timeout.
    FreeThreadInBackground(nullptr, 1000);
    // A timeout of 0 returns at once, so the thread is still blocked and not yet freed.
    FreeThreadInBackground(StartedStubbornThread(), 0);
    EXPECT_FALSE(freed->load());
    release->SetEvent();
    EXPECT_TRUE(ServeUntil([&] { return freed->load(); }));
}

TEST_F(PxThreadTest, TheMainThreadServesAThreadThatSynchronizesWhileItIsFreedInTheBackground)
{
    std::atomic<bool> synchronized{false};
    class TSyncingThread : public TPxThread {
    public:
        TSyncingThread(std::atomic<bool>& done, std::atomic<bool>& destroyed)
            : TPxThread(true), FDone(done), FDestroyed(destroyed)
        {
        }
        ~TSyncingThread() override
        {
            StopAndWait();
            FDestroyed.store(true);
        }

    protected:
        // The body spins until Terminated, then needs the main thread for SyncInMainThread, so it
        // ends only if the main thread serves the queue.
        void Execute() override
        {
            while (!Terminated())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // FDone records whether the callback really ran on the main thread.
            SyncInMainThread([this] { FDone.store(IsMainThread()); });
        }

    private:
        std::atomic<bool>& FDone;
        std::atomic<bool>& FDestroyed;
    };
    // The thread cannot end before the main thread serves its SyncInMainThread, so it is freed on
    // return only if the call waited for the terminator and served the queue meanwhile.
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    auto syncing = std::make_unique<TSyncingThread>(synchronized, *destroyed);
    syncing->Start();
    FreeThreadInBackground(std::move(syncing), generousTimeoutMs);
    EXPECT_TRUE(synchronized.load());
    EXPECT_TRUE(destroyed->load()) << "returned before the thread was freed";
}

TEST_F(PxThreadTest, MainThreadDispatchRunsAtOnceOnTheMainThreadAndThroughTheQueueElsewhere)
{
    bool ranAtOnce = false;
    // On the main thread both calls run their callback before returning.
    SyncInMainThread([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    ranAtOnce = false;
    QueueInMainThread([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    std::atomic<bool> syncRanOnMain{false};
    std::atomic<bool> queuedRanOnMain{false};
    std::atomic<bool> syncReturned{false};
    std::atomic<bool> queueReturned{false};
    std::string rethrown;  // read once the worker has joined
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // From a worker, QueueInMainThread returns before the main thread has served anything.
        QueueInMainThread([&] { queuedRanOnMain.store(IsMainThread()); });
        queueReturned.store(true);  // before the main thread has served anything
        SyncInMainThread([&] { syncRanOnMain.store(IsMainThread()); });
        // syncReturned copies the result of the sync call, so true means the callback had run on
        // the main thread before the call returned.
        syncReturned.store(syncRanOnMain.load());
        try {
            // An exception thrown by the callback on the main thread is raised again in the
            // calling worker.
            SyncInMainThread([] { throw std::runtime_error("raised on the main thread"); });
        } catch (const std::exception& error) {
            rethrown = error.what();
        }
        workerDone.store(true);
    });
    // The worker is spun on until the queue call returns, so the next check sees the callback not
    // yet run.
    while (!queueReturned.load())
        std::this_thread::yield();
    EXPECT_FALSE(queuedRanOnMain.load());
    EXPECT_TRUE(ServeUntil([&] { return workerDone.load(); }));
    EXPECT_TRUE(syncReturned.load());
    worker.join();
    EXPECT_TRUE(queuedRanOnMain.load());
    EXPECT_EQ(rethrown, "raised on the main thread");
}

TEST_F(PxThreadTest, AnAnonymousThreadRunsItsProcedureUnderItsNameAndFreesItself)
{
    std::string name;
    std::atomic<bool> ran{false};
    TThread* thread = TPxThread::CreateAnonymousThread(
        [&] {
            char buffer[16] = {};
            // The 16-byte buffer matches the Linux pthread name limit of 15 characters plus the
            // terminator; TrackLoader's 11 fit.
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            ran.store(true);
        },
        "TrackLoader");
    // The returned pointer is never deleted here, because the thread frees itself.
    thread->Start();
    EXPECT_TRUE(ServeUntil([&] { return ran.load(); }));
    EXPECT_EQ(name, "TrackLoader");
}

}  // namespace
