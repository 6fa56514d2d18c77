# The C runtime (msvcrt) functions that the setup program calls, which its link
# loads before the link-time optimisation runs (-Wl,-u, qv_add_setup_program).
# The compiler leaves its built-in functions (memcpy, strlen, malloc, toupper...)
# out of the symbol table it hands the linker, so the linker would meet them first
# in the optimised code; GNU ld 2.40 crashes (signal 11) when it loads runtime
# imports at that stage, unless start-up code had loaded them before: the
# compiler's own start-up did, ours (system/program_start.cpp) is too small to.
# The import check after the link (CheckImports.cmake) fails the build when the
# program imports a runtime function that is missing here.
set(QV_SETUP_RUNTIME_FUNCTIONS
    __getmainargs __set_app_type _onexit exit _exit
    _getch _kbhit
    malloc realloc free
    memchr memcmp memcpy memmove
    strchr strrchr strcmp strncmp strlen toupper
    atof atoi _vsnprintf
    fflush)
