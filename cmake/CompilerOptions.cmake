# Warnings everywhere; the Windows build is made small: -Os, no exceptions,
# unused sections dropped, the C/C++ support libraries linked in statically so
# that the program needs only the system's own DLLs (msvcrt among them).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
    add_compile_options(-Os -fno-exceptions -fno-threadsafe-statics -ffunction-sections -fdata-sections
                        -fno-asynchronous-unwind-tables)
    # The C runtime's own printf family, not the compiler library's copy of it.
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=0)
    add_link_options(-static-libgcc -static-libstdc++ -Wl,--gc-sections)
endif()
