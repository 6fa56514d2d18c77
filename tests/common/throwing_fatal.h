// Turns the program's fatal endings into exceptions, so that native tests can
// check the message of a fatal path and go on. Native builds only: the Windows
// build has no exceptions.
#pragma once

#ifndef _WIN32
#include "core32/fatal.h"

#include <stdexcept>
#include <string>

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the throwing handler for its lifetime.
class ThrowingFatalErrors {
public:
    ThrowingFatalErrors() { set_fatal_error_handler(&raise); }
    ~ThrowingFatalErrors() { set_fatal_error_handler(nullptr); }
    ThrowingFatalErrors(const ThrowingFatalErrors&) = delete;
    ThrowingFatalErrors& operator=(const ThrowingFatalErrors&) = delete;

private:
    static void raise(const char* message) { throw FatalError(message); }
};

// The message of the fatal error that the call ends in, or "" when it returns.
template <typename Call>
std::string fatal_message_of(Call call)
{
    ThrowingFatalErrors throwing;
    try {
        call();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "";
}
#define HAVE_THROWING_FATAL 1
#endif
