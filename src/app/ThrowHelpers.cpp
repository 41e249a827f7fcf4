// The C++ library's error helpers (std::__throw_length_error and the others, which string,
// vector and the like call) raise the program's own Exception in Setup.exe. The library's
// versions throw std::logic_error and its kin, whose classes bring a second string class and
// their unwind tables, about 58 KB, into the program. Every helper of the library's object is
// defined here, so that object is not linked at all. Compiled without link-time optimisation:
// GCC does not accept these definitions in a unit optimised at link time.
#include "Errors.h"

namespace std {
void __throw_bad_exception() { RaiseLibraryError("bad exception"); }
void __throw_bad_alloc() { RaiseLibraryError("Out of memory"); }
void __throw_bad_cast() { RaiseLibraryError("bad cast"); }
void __throw_bad_typeid() { RaiseLibraryError("bad typeid"); }
void __throw_bad_array_new_length() { RaiseLibraryError("bad array new length"); }
void __throw_logic_error(const char* text) { RaiseLibraryError(text); }
void __throw_domain_error(const char* text) { RaiseLibraryError(text); }
void __throw_invalid_argument(const char* text) { RaiseLibraryError(text); }
void __throw_length_error(const char* text) { RaiseLibraryError(text); }
void __throw_out_of_range(const char* text) { RaiseLibraryError(text); }
void __throw_out_of_range_fmt(const char* text, ...) { RaiseLibraryError(text); }
void __throw_runtime_error(const char* text) { RaiseLibraryError(text); }
void __throw_range_error(const char* text) { RaiseLibraryError(text); }
void __throw_overflow_error(const char* text) { RaiseLibraryError(text); }
void __throw_underflow_error(const char* text) { RaiseLibraryError(text); }
}  // namespace std
