// Checks that a statement ends the program through the fatal-error frame.
// The frame goes to standard output; the death-test child sends it to stderr,
// where GoogleTest matches it, and reads its key from /dev/null. Death tests run in the native build only.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

// The child reads no key from a terminal: its key wait returns at once.

#define EXPECT_FATAL(statement, message_regex)                                    \
    EXPECT_EXIT(                                                                  \
        {                                                                         \
            dup2(2, 1);                                                           \
            dup2(open("/dev/null", O_RDONLY), 0);                                 \
            statement;                                                            \
        },                                                                        \
        ::testing::ExitedWithCode(1), "FATAL ERROR: " message_regex)
#define HAVE_EXPECT_FATAL 1
#endif
