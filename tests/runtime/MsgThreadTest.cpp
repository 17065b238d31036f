/*
 * Exercises TMsgThread, which queues messages from any thread with Send and hands them to windows
 * on the main thread, and the module-level PostToEngineWindow. The fixture builds a window whose
 * handler records each engine message together with the queue count seen at that moment. That
 * handler throws for one wParam, and a replaced application error handler collects any reported
 * errors. Tests make delivery happen by serving the main-thread queue through ServeUntil or
 * ProcessMainThreadQueue. TearDown destroys the thread before freeing the window, then restores
 * the previous error handler last.
 */
#include "runtime/MsgThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ApplicationError.h"
#include "platform/MainThreadFixture.h"
#include "platform/MessageWindow.h"

namespace {

constexpr UINT engineMessage = WM_APP + 200;
constexpr uint32_t failingWParam = 0xDEAD;  // the test window's handler throws for it

struct TDelivered {
    uint32_t wParam;
    int32_t lParam;
    int32_t countWhileHandled;
};

class MsgThreadTest : public MainThreadFixture {
protected:
    void SetUp() override
    {
        MainThreadFixture::SetUp();
        window = AllocateHWnd([this](HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (msg != engineMessage)
                return DefWindowProc(wnd, msg, wParam, lParam);
            if (wParam == failingWParam)
                throw std::runtime_error("engine event failed");
            // Count is read inside the handler, so it shows what is still counted mid-delivery;
            // unique_ptr::reset clears the pointer before deleting, so a message handled during
            // destruction records -1.
            delivered.push_back({static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam),
                                 thread ? thread->Count() : -1});
            return 0;
        });
    }
    void TearDown() override
    {
        // Destroying the thread first lets any delivery it still makes reach a window that is
        // still allocated.
        thread.reset();
        DeallocateHWnd(window);
        MainThreadFixture::TearDown();
        SetApplicationErrorHandler(std::move(previousErrorHandler));
    }

    HWND window = 0;
    std::vector<TDelivered> delivered;  // main thread only
    std::unique_ptr<TMsgThread> thread = std::make_unique<TMsgThread>();
    std::vector<std::string> errors;  // main thread only
    // Members initialise in declaration order, so errors already exists when this handler is
    // installed; the returned handler is kept for TearDown.
    ApplicationErrorHandler previousErrorHandler =
        SetApplicationErrorHandler([this](const std::string& message) { errors.push_back(message); });
};

TEST_F(MsgThreadTest, SendsBeforeTheThreadWakesArriveInOrderInOneBatch)
{
    // Nothing is delivered before Start, so all three wait in one queue and Count reports 3.
    thread->Send(window, engineMessage, 1, -1);
    thread->Send(window, engineMessage, 2, -2);
    // The extreme wParam and lParam values check that both pass through without truncation or sign
    // change.
    thread->Send(window, engineMessage, 0xFFFFFFFF, INT32_MIN);
    EXPECT_EQ(thread->Count(), 3);
    thread->Start();
    ASSERT_TRUE(ServeUntil([&] { return delivered.size() == 3 && thread->Count() == 0; }));
    EXPECT_EQ(delivered[0].wParam, 1u);
    EXPECT_EQ(delivered[1].lParam, -2);
    EXPECT_EQ(delivered[2].wParam, 0xFFFFFFFFu);
    EXPECT_EQ(delivered[2].lParam, INT32_MIN);
    for (const TDelivered& message : delivered)
        EXPECT_EQ(message.countWhileHandled, 3) << "the batch counts until its last message is handled";
}

TEST_F(MsgThreadTest, AMessageForAFreedWindowIsSkippedAndDeliveryGoesOn)
{
    // Allocating then freeing gives a handle that no longer names a live window.
    const HWND gone = AllocateHWnd(DefWindowProc);
    DeallocateHWnd(gone);
    thread->Start();
    thread->Send(gone, engineMessage, 1, 0);
    thread->Send(window, engineMessage, 2, 0);
    // Waiting on Count rather than delivered proves the skipped message still left the queue.
    ASSERT_TRUE(ServeUntil([&] { return thread->Count() == 0; }));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].wParam, 2u);
}

TEST_F(MsgThreadTest, MessagesFromManyThreadsKeepEachSendersOrder)
{
    thread->Start();
    constexpr int senderCount = 4;
    constexpr int messagesPerSender = 250;
    std::vector<std::thread> senders;
    // Four senders of 250 messages give 1000 in total; wParam names the sender and lParam its
    // running index.
    for (int s = 0; s < senderCount; ++s)
        senders.emplace_back([this, s] {
            for (int i = 0; i < messagesPerSender; ++i)
                thread->Send(window, engineMessage, static_cast<uint32_t>(s), i);
        });
    // Serving starts while senders are still sending, so delivery interleaves with Send calls from
    // several threads.
    ASSERT_TRUE(ServeUntil([&] { return delivered.size() == senderCount * messagesPerSender; }));
    for (std::thread& sender : senders)
        sender.join();
    std::vector<int32_t> next(senderCount, 0);
    for (const TDelivered& message : delivered)
        EXPECT_EQ(message.lParam, next[message.wParam]++);
    EXPECT_TRUE(ServeUntil([&] { return thread->Count() == 0; }));
}

TEST_F(MsgThreadTest, AfterTerminateSendsAreDroppedAndQueuedMessagesDiscarded)
{
    thread->Send(window, engineMessage, 1, 0);
    thread->Terminate();
    // After Terminate the second Send is dropped, so Count stays 1 rather than 2.
    thread->Send(window, engineMessage, 2, 0);
    EXPECT_EQ(thread->Count(), 1);
    thread->Start();
    // Starting and then destroying a terminated thread must discard the queued message; the loop
    // drains anything left so a late delivery would show.
    thread.reset();
    while (ProcessMainThreadQueue()) {
    }
    EXPECT_TRUE(delivered.empty());
}

// The message in flight is handled by the destructor's serving of the main-thread queue; the one
// queued behind it is discarded.
TEST_F(MsgThreadTest, DestroyingItWhileAMessageWaitsForTheMainThreadDeliversThatOneAndDropsTheRest)
{
    thread->Start();
    thread->Send(window, engineMessage, 7, 0);
    // Blocks until the thread's first message reaches the main-thread queue.
    WaitForMainThreadWork(generousTimeoutMs);  // the thread is blocked in SendMessage now
    thread->Send(window, engineMessage, 8, 0);
    thread.reset();
    // Only the destructor could have served message 7, since nothing here serves the queue after
    // the wait.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].wParam, 7u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MsgThreadTest, AHandlerThatThrowsIsReportedAndDeliveryGoesOnWithTheNextMessage)
{
    thread->Start();
    thread->Send(window, engineMessage, failingWParam, 0);
    thread->Send(window, engineMessage, 2, 0);
    // Count reaching 0 shows the message after the throwing one was still delivered.
    ASSERT_TRUE(ServeUntil([&] { return thread->Count() == 0; })) << "delivery stopped at the error";
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].wParam, 2u);
    // The handler's exception arrives as one report through the application error handler.
    EXPECT_EQ(errors, std::vector<std::string>{"engine event failed"});

    thread->Send(window, engineMessage, 3, 0);  // a later batch too
    ASSERT_TRUE(ServeUntil([&] { return delivered.size() == 2 && thread->Count() == 0; }));
    EXPECT_EQ(delivered[1].wParam, 3u);
}

TEST(MsgThreadModuleTest, PostToEngineWindowNeedsTheRunningModule)
{
    // The window is set up before the module exists, so the first post must fail.
    InitMainThread();
    std::atomic<int> handled{0};
    const HWND window = AllocateHWnd([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        // Only engine messages are counted; the bool adds as 0 or 1.
        handled += msg == engineMessage;
        return 0;
    });
    EXPECT_FALSE(PostToEngineWindow(window, engineMessage, 0, 0));
    InitializeMsgThreadModule();
    // Posting from a separate thread checks that the call works off the main thread.
    std::thread audioCallback([&] { EXPECT_TRUE(PostToEngineWindow(window, engineMessage, 0, 0)); });
    audioCallback.join();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return handled.load() == 1; }, 20000));
    FinalizeMsgThreadModule();
    // Finalising clears the global MsgThread, after which posting fails again.
    EXPECT_EQ(MsgThread, nullptr);
    EXPECT_FALSE(PostToEngineWindow(window, engineMessage, 0, 0));
    DeallocateHWnd(window);
}

}  // namespace
