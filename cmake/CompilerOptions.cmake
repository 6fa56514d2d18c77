# Warnings everywhere; the Windows build is made small: -Oz, no exceptions, no
# run-time type information, no unwind tables, no frame pointer (i686), unused
# sections dropped, the C/C++ support libraries linked in statically so that the
# program needs only the system's own DLLs (msvcrt among them). The setup program
# also has its own start-up code (system/program_start.cpp).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(WIN32)
    add_compile_options(-Oz -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections -fdata-sections
                        -fno-asynchronous-unwind-tables -fno-unwind-tables -fomit-frame-pointer)
    # The C runtime's own printf family, not the compiler library's copy of it.
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=0)
    add_link_options(-static-libgcc -static-libstdc++ -Wl,--gc-sections)
endif()
