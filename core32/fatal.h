// The one way the program ends on a condition it cannot recover from, and the
// other endings: user abort and the immediate exit. Every ending has exit code 1.
#pragma once

#include "source_location.h"

// Prints the FATAL ERROR frame around the formatted message, discards keys typed
// ahead, waits for one key (also in automatic mode) and exits with code 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A failed consistency check: the frame shows the source file's name and the line.
[[noreturn]] void internal_error(const char* file, int line);

// A failed argument or state check of the registry module.
[[noreturn]] void assertion_failed(const char* expression, const char* file, int line);

// The user pressed Escape where that ends the installation.
[[noreturn]] void user_abort();

// Ends the process at once; no global object is destroyed.
[[noreturn]] void exit_program();

// Ends the process normally: global objects are destroyed in reverse order of
// creation and the formatting area is released last.
[[noreturn]] void end_program();

// How a run ended. Every run ends with exit code 1, as callers have always
// relied on; a caller that asks for distinct codes (switch /e) gets one per
// outcome instead.
enum class RunOutcome {
    complete = 0,      // installed or removed completely
    with_problems = 2, // ended with problems (partial success, removal left something)
    declined = 3,      // the user said No or pressed Escape
    failed = 4,        // a fatal error: nothing more could be done
    not_installed = 5, // a removal found no product of that name
};
extern bool distinct_exit_codes;
// The outcome so far; a run that ends without one set counts as declined.
// (Called, not inlined: it stores two variables, at each of its many uses.)
__attribute__((noinline)) void set_run_outcome(RunOutcome outcome);
// The exit code the process ends with: 1, or the outcome's code with distinct codes.
int exit_code();
// The user declined: ends the process normally with that outcome.
[[noreturn]] void end_declined();

// Formats the message and prints it followed by a line break.
void print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A program that is not the setup program (the builder, the tests) may take the
// fatal conditions over: the handler receives the formatted message instead of
// the frame and the key wait, and must not return (it ends the process or throws).
using FatalErrorHandler = void (*)(const char* message);
void set_fatal_error_handler(FatalErrorHandler handler);

// Reads and discards every key press the console has pending.
void flush_keyboard();

// Waits for one key press, without echo; returns its code (-1 when there is no console input).
int wait_for_key();

#define INTERNAL_ERROR() internal_error(SOURCE_FILE_NAME, __LINE__)
#define CHECK(condition)        \
    do {                        \
        if (!(condition))       \
            INTERNAL_ERROR();   \
    } while (0)
#define ASSERT_ARGUMENT(expression)                                                       \
    do {                                                                                  \
        if (!(expression))                                                                \
            assertion_failed(#expression, SOURCE_FILE_NAME, __LINE__);                    \
    } while (0)
