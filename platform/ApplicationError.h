#pragma once
// The one place an error that escapes a handler of the main loop ends up: a window procedure
// (posted, sent or timer message) or a procedure queued to the main thread. The loop reports the
// error and goes on with the next message, as a window program does. By default the report is a
// message box captioned "Error" through the current presenter (platform/MessageBox.h): a dialog in
// the window application, "tonesentry: <text>" on standard error in the command-line tool.
#include <functional>
#include <string>

// Receives the error's text. May be called on any thread; it should not throw.
using ApplicationErrorHandler = std::function<void(const std::string& message)>;

// Replaces the handler (an empty function restores ShowApplicationErrorBox) and returns the
// previous one. Set it on the main thread at start-up, before other threads run handlers.
ApplicationErrorHandler SetApplicationErrorHandler(ApplicationErrorHandler handler);

// Call inside a catch block only: hands the text of the exception being handled (what() of a
// std::exception, "Unknown error." otherwise) to the handler. Any thread; never throws (an error
// of the handler itself goes to standard error).
void HandleApplicationException() noexcept;

// The default handler: MessageBox(0, message, "Error", MB_OK | MB_ICONERROR).
void ShowApplicationErrorBox(const std::string& message);
