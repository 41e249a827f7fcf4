// The application: its main form, its message loop and the one handler that every error
// leaving an event handler reaches.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

class TForm;

namespace Application {

using ExceptionHandler = std::function<void(const std::exception& error)>;

// Registers the common control classes the forms use (tree view).
void Initialize();

// The full file name of the running program (its short form where code page 936 cannot hold
// the long one).
std::string ExeName();

// The form whose closing ends the message loop (null: none).
void SetMainForm(TForm* form);
TForm* MainForm();

// Installs the application-wide handler (none: errors are shown by ShowErrorMessage).
void SetOnException(ExceptionHandler handler);

// Called inside a catch block at a callback boundary: hands the current exception to the
// handler. Never throws.
void HandleException();

// Dispatches one message; keyboard messages for a form of this layer first go through the
// dialog manager, so Tab, the accelerators and Enter (the default button) work.
void DispatchOne(MSG& msg);

// Runs the message loop until PostQuitMessage; returns its exit code. firstIdle, when given,
// is called once, with context, the first time the loop finds no message waiting: the
// windows shown before the loop are then painted and the program waits for the user.
int Run(void (*firstIdle)(void* context) = nullptr, void* context = nullptr);

}  // namespace Application
