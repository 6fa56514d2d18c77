// The seam through which a test makes system calls fail. Every wrapper in
// system/ that opens, reads, writes, renames or deletes a file, makes or
// removes a directory, opens, sets or deletes in the registry, or starts a
// process asks injected_failure first, and fails as the system would when the
// answer is yes. Queries (does it exist, what does a value hold) are not asked
// for: their callers take a failure as "missing" by design.
//
// The shipped program sets no hook, so nothing fails that the system did not
// fail; a test build sets one before main runs (tests/windows/fault_plan.cpp).
#pragma once

enum class SystemCall { file, directory, registry, process };

// Answers whether this call is to fail. operation names the call ("create",
// "set value"), what the path or key it acts on (null when the wrapper has
// only a handle).
using FaultHook = bool (*)(SystemCall call, const char* operation, const char* what);
void set_fault_hook(FaultHook hook);

// What each wrapper asks: null while no hook is set; once one is, a function
// that asks it and sets the system's last error when it says yes. It is read
// where each wrapper asks, so that in a program that never sets one (the
// shipped program) the optimiser sees it stay null and drops every question,
// with the names they pass. The setting and that function live apart from it
// (fault_hook.cpp), so that such a program does not even import the setting of
// the last error.
extern FaultHook fault_hook;

// true when the hook says this call fails. The system's last error is then
// ERROR_ACCESS_DENIED, as for a file or key that someone else holds.
__attribute__((always_inline)) inline bool injected_failure(SystemCall call, const char* operation,
                                                         const char* what = nullptr)
{
    return fault_hook && fault_hook(call, operation, what);
}
