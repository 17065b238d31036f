/*
 * Checks that an exception thrown wherever the main loop runs code reaches the one installed
 * application error handler, and that the loop then serves the next message. RecordingErrorHandler
 * swaps in a handler that stores each message and puts the previous one back when destroyed.
 * FailingWindowTest builds a window whose procedure throws on demand, and each route in the first
 * test makes it fail before a following message is posted. The other tests cover the default
 * handler's error box and a handler that throws itself.
 */
#include "platform/ApplicationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MainThreadFixture.h"
#include "platform/MessageWindow.h"
#include "platform/RecordingMessageBoxPresenter.h"

namespace {

// wParam values: failing makes the window procedure throw, following is recorded as handled.
constexpr UINT WM_TEST = WM_APP + 1;
constexpr WPARAM failing = 1;
constexpr WPARAM following = 2;

// Installs a handler that records what reaches it; restores the previous one when destroyed.
class RecordingErrorHandler {
public:
    RecordingErrorHandler()
    {
        // Appends under FMutex, which Messages also takes, so a copy is never read while an append
        // is under way.
        FPrevious = SetApplicationErrorHandler([this](const std::string& message) {
            std::lock_guard lock(FMutex);
            FMessages.push_back(message);
        });
    }
    ~RecordingErrorHandler() { SetApplicationErrorHandler(std::move(FPrevious)); }
    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(FMutex);
        return FMessages;
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::string> FMessages;
    ApplicationErrorHandler FPrevious;
};

// A window whose procedure throws for wParam `failing` (or a timer tick) and records the rest.
class FailingWindowTest : public MainThreadFixture {
protected:
    void SetUp() override
    {
        MainThreadFixture::SetUp();
        // The timer is killed before throwing so it fails only once; any other message with wParam
        // failing throws, and the rest are recorded and answer 7.
        window = AllocateHWnd([this](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            if (msg == WM_TIMER) {
                KillTimer(window, wParam);
                throw std::runtime_error("timer failed");
            }
            if (wParam == failing)
                throw std::runtime_error("message failed");
            handled.push_back(wParam);
            return 7;
        });
    }
    void TearDown() override
    {
        DeallocateHWnd(window);
        MainThreadFixture::TearDown();
    }

    HWND window = 0;
    std::vector<WPARAM> handled;  // main thread only
    // Constructed before SetUp runs, so the recording handler is in place before the window
    // exists.
    RecordingErrorHandler errors;
};

struct FailureRoute {
    const char* name;
    const char* expectedText;
    void (*fail)(HWND window);
};

// Every way the main loop runs a handler: the error reaches the one handler, and the loop goes on
// with the message posted after it.
TEST_F(FailingWindowTest, AnErrorInAHandlerReachesTheErrorHandlerAndTheLoopGoesOn)
{
    const FailureRoute routes[] = {
        {"posted message", "message failed", [](HWND w) { PostMessage(w, WM_TEST, failing, 0); }},
        {"sent on the main thread", "message failed",
         [](HWND w) { EXPECT_EQ(SendMessage(w, WM_TEST, failing, 0), 0); }},
        {"sent from a worker", "message failed",
         [](HWND w) {
             std::atomic<bool> returned{false};
             LRESULT result = -1;
             // The worker blocks in SendMessage until the main thread serves it, so the main
             // thread must pump messages here or both would wait forever.
             std::thread worker([&] {
                 result = SendMessage(w, WM_TEST, failing, 0);  // must neither throw nor hang
                 returned = true;
             });
             EXPECT_TRUE(ProcessMessagesUntil([&] { return returned.load(); }, 20000));
             worker.join();
             EXPECT_EQ(result, 0);
         }},
        {"window timer", "timer failed", [](HWND w) { SetTimer(w, 5, 1); }},
        {"queued procedure", "queued work failed",
         [](HWND) { QueueInMainThreadQueue([] { throw std::runtime_error("queued work failed"); }); }},
        {"something not derived from std::exception", "Unknown error.",
         [](HWND) { QueueInMainThreadQueue([] { throw 42; }); }},
    };
    // The handler keeps messages across routes, so reported is the running total expected after
    // each one.
    size_t reported = 0;
    for (const FailureRoute& route : routes) {
        SCOPED_TRACE(route.name);
        handled.clear();
        route.fail(window);
        PostMessage(window, WM_TEST, following, 0);
        ++reported;
        // Waits until the following message is handled and this route's error is stored; handled
        // holding exactly one entry also shows the failing message was never recorded.
        ASSERT_TRUE(ServeUntil([&] { return handled.size() == 1 && errors.Messages().size() >= reported; }));
        EXPECT_EQ(handled[0], following);
        const std::vector<std::string> messages = errors.Messages();
        ASSERT_EQ(messages.size(), reported);
        EXPECT_EQ(messages.back(), route.expectedText);
    }
}

TEST(ApplicationErrorTest, TheDefaultHandlerShowsAnErrorBoxAndAnEmptyHandlerRestoresIt)
{
    RecordingMessageBoxPresenter boxes;
    // An empty handler restores the default one, whose message box RecordingMessageBoxPresenter
    // captures.
    const ApplicationErrorHandler previous = SetApplicationErrorHandler({});
    try {
        throw std::runtime_error("Device is gone.");
    } catch (...) {
        HandleApplicationException();
    }
    // The previous handler goes back before the asserts, so a failing ASSERT cannot leave the
    // default in place for later tests.
    SetApplicationErrorHandler(previous);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Device is gone.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONERROR);
}

TEST(ApplicationErrorTest, AHandlerThatThrowsDoesNotEscape)
{
    const ApplicationErrorHandler previous =
        SetApplicationErrorHandler([](const std::string&) { throw std::runtime_error("handler failed"); });
    try {
        throw std::runtime_error("first");
    } catch (...) {
        HandleApplicationException();  // noexcept: escaping would end the process
    }
    SetApplicationErrorHandler(previous);
}

}  // namespace
