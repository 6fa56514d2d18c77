# Warnings everywhere; the Windows build is made small: -Oz, no exceptions, no
# run-time type information, no unwind tables, no frame pointer (i686), unused
# sections dropped, link-time optimisation for the setup program, the C/C++
# support libraries linked in statically so that the program needs only the
# system's own DLLs (msvcrt among them). The setup program also has its own
# start-up code (system/program_start.cpp).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
    add_compile_options(-Oz -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections -fdata-sections
                        -fno-asynchronous-unwind-tables -fno-unwind-tables -fomit-frame-pointer)
    # The C runtime's own printf family, not the compiler library's copy of it.
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=0)
    add_link_options(-static-libgcc -static-libstdc++ -Wl,--gc-sections)
    # The setup program is optimised whole at link time (qv_add_setup_program,
    # installer/CMakeLists.txt). The objects carry the compiler's intermediate code
    # beside the ordinary code, so that every other program (the tests) links the
    # ordinary code as before.
    add_compile_options(-flto -ffat-lto-objects)
    add_link_options(-fno-lto)
    # A function called once is not merged into its caller for that alone: in the
    # program optimised whole that made the code larger (i686: 1.2 KB); HOT_CODE
    # (core32/hot_code.h) merges them again.
    add_compile_options(-fno-inline-functions-called-once)
    # Nor is the head of a function copied into its callers (partial inlining): the
    # copies cost more than the calls they save (i686 stub: 232 bytes less code).
    # HOT_CODE takes this back as well.
    add_compile_options(-fno-partial-inlining)
    # Nor the optimisations that GCC calls expensive (more common-subexpression and
    # register work): in this program they make the code larger (i686 stub: 256
    # bytes) for no time that counts. HOT_CODE takes this back too.
    add_compile_options(-fno-expensive-optimizations)
    # A switch becomes compares, not a table of addresses, each of which the loader
    # would relocate (i686 stub: 52 bytes of relocations, 84 of constants).
    add_compile_options(-fno-jump-tables)
    # Constant arrays keep the alignment their type needs: the compiler's default
    # of 32 bytes for every array of that size or more is padding in .rdata
    # (i686 stub: 208 bytes), for loads that are not in any hot loop.
    add_compile_options(-malign-data=abi)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # 32-bit Windows keeps its stack 4-byte aligned (no SSE is used here); the
        # compiler's default of 16 costs padding code in every function with a frame.
        add_compile_options(-mpreferred-stack-boundary=2)
        # Windows commits a thread's stack a page at a time, through the guard page
        # below the committed part, so a frame larger than a page must touch its
        # pages in order from the top. The compiler's way for 32-bit Windows, a
        # call to its stack probe, also makes it store every call argument with a
        # move instead of pushing it (i686 stub: 2.6 KB of code). Instead, the
        # stack-clash protection touches each page of such a frame as it is made
        # (find_trailer, the text-mode output, the reader's long texts) and leaves
        # the pushes. The setup program also commits 64 KB of stack at its start
        # (installer/CMakeLists.txt).
        add_compile_options(-mno-stack-arg-probe -fstack-clash-protection)
    endif()
endif()
