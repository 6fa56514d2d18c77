// A small program that walks one ending of the foundation library, chosen by
// its first argument, so that the tests can read the printed frames and exit codes.
#include "core32/collections.h"
#include "core32/fatal.h"
#include "core32/format.h"
#include "core32/memory.h"
#include "core32/output.h"
#include "core32/string.h"

#include <cstring>

namespace {

// Destroyed at normal end only, before the formatting area is released.
struct DestructionWitness {
    ~DestructionWitness()
    {
        print_text(format_scratch_allocated() ? "witness destroyed before the formatting area\n"
                                              : "witness destroyed after the formatting area\n");
    }
};
__attribute__((init_priority(200))) DestructionWitness witness;

const char* NULL_NAME = nullptr;

} // namespace

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    if (!std::strcmp(command, "internal"))
        INTERNAL_ERROR();
    if (!std::strcmp(command, "percent"))
        fatal_error("%s", "100% done, %d %s");
    if (!std::strcmp(command, "assertion")) {
        const char* name = NULL_NAME;
        ASSERT_ARGUMENT(name != NULL);
    }
    if (!std::strcmp(command, "out-of-memory")) {
        // The low 32 bits of the request are what the report shows.
        size_t huge = sizeof(size_t) > 4 ? (size_t(1) << (sizeof(size_t) * 8 - 2)) + 123456 : 0xFFFFFF00u;
        mem_alloc(huge);
    }
    if (!std::strcmp(command, "new")) {
        size_t huge = sizeof(size_t) > 4 ? (size_t(1) << (sizeof(size_t) * 8 - 2)) + 123456 : 0xFFFFFF00u;
        char* block = new char[huge];
        block[0] = 0;
    }
    if (!std::strcmp(command, "string-index")) {
        String text("abc");
        text[5] = 'x';
    }
    if (!std::strcmp(command, "stack-pop")) {
        Stack<int> stack;
        stack.pop();
    }
    if (!std::strcmp(command, "print-message")) {
        print_message("%s", "first line\n");
        print_message("%d%%", 50);
        exit_program();
    }
    if (!std::strcmp(command, "user-abort"))
        user_abort();
    if (!std::strcmp(command, "exit")) {
        print_text("before exit\n");
        exit_program();
    }
    if (!std::strcmp(command, "end")) {
        print_text("before end\n");
        end_program();
    }
    print_text("unknown command\n");
    return 2;
}
