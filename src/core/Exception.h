// Errors of the program: every failure is raised as an exception carrying a message text
// (8-bit, in the ANSI code page), and whoever runs the work shows it.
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

// The registry layer's errors (English texts such as "Failed to set data for '%s'").
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// Fills every "%s" of a message in turn with the given texts (a missing one gives "").
std::string FormatMsg(const std::string& pattern, const std::string& a,
                      const std::string& b = std::string());
