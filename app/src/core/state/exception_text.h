#pragma once

#include <QString>

#include <exception>

namespace qmc {

// The text form of an error as pages show it after "Error: ": what() of a std::exception
// (our backend errors put their full text form there), a thrown QString as is.
[[nodiscard]] QString exceptionText(std::exception_ptr exception);

// The one place where an error that nobody awaits any more ends up: a fire-and-forget task,
// a provider body whose result was dropped, a throwing listener.
void logUnhandledException(const char *where, std::exception_ptr exception);

} // namespace qmc
