// The application: its message loop and the one handler that every error leaving an event
// handler reaches.
#pragma once

#include <exception>
#include <functional>

namespace Application {

using ExceptionHandler = std::function<void(const std::exception& error)>;

// Installs the application-wide handler (none: errors are shown in a plain error box).
void SetOnException(ExceptionHandler handler);

// Called inside a catch block at a callback boundary: hands the current exception to the
// handler. Never throws.
void HandleException();

// Runs the message loop until PostQuitMessage; returns its exit code.
int Run();

}  // namespace Application
