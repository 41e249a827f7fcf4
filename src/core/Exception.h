// Errors of the program: every failure is raised as an exception carrying a message text
// (8-bit, in code page 936), and whoever runs the work shows it.
#pragma once

#include <exception>
#include <string>

// Derived from std::exception with a text of its own: std::runtime_error would bring the
// library's second string class and its exception classes (about 58 KB) into Setup.exe.
class Exception : public std::exception {
public:
  explicit Exception(const std::string& message);
  ~Exception() override;
  const char* what() const noexcept override;
  std::string Message() const { return FMessage; }

private:
  std::string FMessage;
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
