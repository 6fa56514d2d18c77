#include "core32/fatal.h"

#include "core32/format.h"
#include "core32/keyboard.h"
#include "core32/output.h"
#include "core32/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool distinct_exit_codes = false;

namespace {

bool inside_fatal_error = false;
// The outcome set so far; a run that sets none counts as declined. (A flag beside
// it, so that both start as 0: the program stores no initialised data.)
bool run_outcome_set = false;
RunOutcome run_outcome = RunOutcome::complete;
FatalErrorHandler fatal_error_handler = nullptr;

// The frame is printed in three pieces so that the message, which may itself be
// close to the formatting area's size, is never used as a format.
[[noreturn]] void show_frame_and_exit(const char* message)
{
    print_text("\r\n\r\nFATAL ERROR: ");
    print_text(message);
    print_text("\r\n\r\nPress any key to exit.\r\n");
    flush_keyboard();
    wait_for_key();
    exit_program();
}

} // namespace

void fatal_error(const char* format, ...)
{
    set_run_outcome(RunOutcome::failed);
    va_list arguments;
    va_start(arguments, format);
    if (inside_fatal_error || !format_scratch_allocated()) {
        // A failure while reporting a failure, or before the formatting area exists:
        // format on the stack, bounded, and end without further allocation.
        char message[512];
        format_bounded(message, sizeof message, format, arguments);
        va_end(arguments);
        show_frame_and_exit(message);
    }
    inside_fatal_error = true;
    String message;
    message.format_v(format, arguments);
    va_end(arguments);
    if (fatal_error_handler) {
        inside_fatal_error = false;
        fatal_error_handler(message.c_str());
        std::_Exit(1); // a handler that returns still ends the program
    }
    show_frame_and_exit(message.c_str());
}

void set_fatal_error_handler(FatalErrorHandler handler)
{
    fatal_error_handler = handler;
}

void internal_error(const char* file, int line)
{
    fatal_error("%s %d", file, line);
}

void assertion_failed(const char* expression, const char* file, int line)
{
    fatal_error("Assertion failed:\n%s\n\nFile: %s\nLine: %d", expression, file, line);
}

void user_abort()
{
    set_run_outcome(RunOutcome::declined);
    print_text("\r\n\r\nInstallation aborted by the user. Press any key.\r\n");
    flush_keyboard();
    wait_for_key();
    exit_program();
}

// Streams are flushed all at once (fflush(nullptr)): naming stdout would bring the
// runtime's stream table accessor into the setup program for this one call.
void exit_program()
{
    std::fflush(nullptr);
    std::_Exit(exit_code());
}

void end_program()
{
    std::fflush(nullptr);
    std::exit(exit_code());
}

void set_run_outcome(RunOutcome outcome)
{
    run_outcome = outcome;
    run_outcome_set = true;
}

int exit_code()
{
    RunOutcome outcome = run_outcome_set ? run_outcome : RunOutcome::declined;
    return distinct_exit_codes ? static_cast<int>(outcome) : 1;
}

void end_declined()
{
    set_run_outcome(RunOutcome::declined);
    end_program();
}

void print_message(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    format_checked(format, arguments);
    va_end(arguments);
    print_line(format_scratch_text());
}

void flush_keyboard()
{
    while (key_pending())
        read_key();
}

int wait_for_key()
{
    return read_key();
}
