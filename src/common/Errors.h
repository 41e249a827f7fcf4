// Errors of the program: every failure is raised as an exception carrying a message text
// (8-bit, in the system's ANSI code page), and the application-wide handler shows it.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The file layer's errors: "Cannot open file ..." and "Cannot create file ...".
class EFOpenError : public Exception {
public:
  using Exception::Exception;
};
class EFCreateError : public Exception {
public:
  using Exception::Exception;
};

// Fills every "%s" of a message in turn with the given texts (a missing one gives "").
std::string FormatMsg(const std::string& pattern, const std::string& a,
                      const std::string& b = std::string());

// The system's text for an error code, without trailing blanks, line ends and full stops.
std::string SysErrorMessage(unsigned long code);
