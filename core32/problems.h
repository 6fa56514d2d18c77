// The problems text of an installation or a removal: one message per failure
// that the run survives. It is bounded: a run in which thousands of files fail
// (a full disk, a locked folder) keeps the first messages and says once that
// more followed, rather than growing past what a String holds.
#pragma once

#include "core32/string.h"

// What the messages may fill; the notice that more followed comes on top.
constexpr int PROBLEMS_MAX_LENGTH = 512 * 1024;
// The notice, added once in place of every message that no longer fits.
extern const char MORE_PROBLEMS_NOTICE[];

// Appends text to problems, or, once problems is full, the notice.
void add_problem(String& problems, const char* text);
// As add_problem with the text before, what and after joined. Nothing is
// formatted, so what (a path, a name read from the registry) may be of any length.
void add_problem_about(String& problems, const char* before, const char* what, const char* after);
// As add_problem with a printf-style message (below 32768 characters).
void add_problem_format(String& problems, const char* format, ...) __attribute__((format(printf, 2, 3)));
