# Warnings everywhere; the Windows build is made small: -Os, no exceptions,
# unused sections dropped, the C/C++ support libraries linked in statically so
# that the program needs only the system's own DLLs (msvcrt among them).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
    add_compile_options(-Os -fno-exceptions -fno-threadsafe-statics -ffunction-sections -fdata-sections
                        -fno-asynchronous-unwind-tables)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
    add_link_options(-static-libgcc -static-libstdc++ -Wl,--gc-sections)
endif()
