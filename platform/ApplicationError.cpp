/*
 * Keeps one process-wide error handler behind a mutex and hands it the text of the exception being
 * caught. HandleApplicationException copies the handler under the lock and calls the copy
 * unlocked, so a handler that itself calls SetApplicationErrorHandler does not deadlock.
 */
#include "platform/ApplicationError.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/MessageBox.h"

namespace {

std::mutex handlerMutex;
ApplicationErrorHandler handler = ShowApplicationErrorBox;

std::string CurrentExceptionText()
{
    try {
        // Rethrowing the current exception recovers its type; outside a catch block this would
        // call std::terminate.
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace

ApplicationErrorHandler SetApplicationErrorHandler(ApplicationErrorHandler newHandler)
{
    std::lock_guard lock(handlerMutex);
    auto previous = std::move(handler);
    handler = newHandler ? std::move(newHandler) : ShowApplicationErrorBox;
    return previous;
}

void HandleApplicationException() noexcept
{
    try {
        const std::string message = CurrentExceptionText();
        ApplicationErrorHandler current;
        {
            std::lock_guard lock(handlerMutex);
            current = handler;
        }
        current(message);
    } catch (...) {
        // Nothing is left to report to: the loop must go on all the same.
        std::fputs("Error: the error handler failed.\n", stderr);
    }
}

void ShowApplicationErrorBox(const std::string& message)
{
    MessageBox(0, message, "Error", MB_OK | MB_ICONERROR);
}
