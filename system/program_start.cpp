// The setup program's entry point, in place of the compiler's C runtime start-up
// (crt2.o), which brings thread-local storage, pseudo-relocations, a floating-point
// reset and an exception filter that this program does not use. The system C
// runtime (msvcrt.dll) initialises itself when it is loaded; what is left to do
// here is what every run needs:
// - tell the runtime that this is a console program (where it reports its own errors);
// - split the command line into arguments as the runtime's start-up does, without
//   wildcard expansion;
// - run the static constructors in init priority order (__main below, which also
//   registers their destructors; the compiler calls it again first thing in main,
//   where it does nothing), then main;
// - end through exit, which runs the registered functions (the destructors, in
//   reverse order) and flushes the streams, with main's result as the exit code.
// Linked with -nostartfiles (system/CMakeLists.txt); main never learns the difference.
#include <cstdlib>

extern "C" {

// msvcrt's start-up helpers, exported for start-up code; no public header declares them.
struct MainArgsStartInfo {
    int new_mode; // 0: a failed malloc returns null instead of calling the new handler
};
__declspec(dllimport) int __getmainargs(int* argc, char*** argv, char*** envp, int expand_wildcards,
                                        MainArgsStartInfo* start_info);
__declspec(dllimport) void __set_app_type(int type);

// The static destructors are registered through atexit (by the compiler's code and
// by __main below), which the replaced start-up code defined: msvcrt's _onexit
// keeps the list that exit runs.
int atexit(void (*function)(void))
{
    return _onexit(reinterpret_cast<_onexit_t>(function)) ? 0 : -1;
}

using StaticFunction = void (*)();
// The linker's tables of static constructors and destructors: -1, the entries, 0.
// The constructors of the default priority come first, then the others sorted so
// that the lowest init priority (the first to run) stands last.
extern StaticFunction __CTOR_LIST__[];
extern StaticFunction __DTOR_LIST__[];

void __main();
void program_start();

} // extern "C"

int main(int argc, char** argv);

namespace {

constexpr int CONSOLE_APP = 1;
constexpr int NO_WILDCARD_EXPANSION = 0;

bool statics_constructed = false;

void run_static_destructors()
{
    for (StaticFunction* entry = __DTOR_LIST__ + 1; *entry != nullptr; ++entry)
        (*entry)();
}

} // namespace

// The static constructors, once, from the last entry of the table to the first:
// lowest init priority first, the default priority last. This stands in for the
// compiler's own runner (mingw's gccmain), which brings unwind tables along.
// The call that the compiler puts at the start of main is made after link-time
// optimisation has looked for callers: kept and visible whatever it finds.
extern "C" __attribute__((used, externally_visible)) void __main()
{
    if (statics_constructed)
        return;
    statics_constructed = true;
    StaticFunction* entry = __CTOR_LIST__ + 1;
    while (*entry != nullptr)
        ++entry;
    while (--entry > __CTOR_LIST__)
        (*entry)();
    atexit(run_static_destructors);
}

// The stack is realigned to 16 bytes: the system starts a 32-bit program at any
// 4-byte boundary, and the compiler's code may keep aligned data on the stack.
__attribute__((force_align_arg_pointer, noreturn)) void program_start()
{
    __set_app_type(CONSOLE_APP);
    int argc = 0;
    char** argv = nullptr;
    char** envp = nullptr;
    MainArgsStartInfo start_info = {0};
    // Without memory for the arguments the runtime ends the program itself.
    __getmainargs(&argc, &argv, &envp, NO_WILDCARD_EXPANSION, &start_info);
    __main();
    std::exit(main(argc, argv));
}
