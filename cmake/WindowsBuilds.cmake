# The two Windows builds of this tree, made from the native build. Both carry
# their Windows tests, and the scenario tests run both stubs: x86_64 under
# wine64, i686 (the shipped stub) in wine64's WoW64 mode (scripts/wine-i386-dlls).
include(ExternalProject)

# qv_wine_runner(runner wine_dir i386_dlls): the script that runs Windows programs
# in the Wine prefix below wine_dir; with i386_dlls (Wine's 32-bit system DLLs)
# it runs 32-bit ones too.
function(qv_wine_runner runner wine_dir i386_dlls)
    set(QV_WINE_DIR ${wine_dir})
    set(QV_WINE_I386_DLLS ${i386_dlls})
    configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${runner} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endfunction()

# Two prefixes: wine/ for the x86_64 build's tests, i686/wine/ for the i686
# build's. Apart, the two test runs of one product never meet in a prefix's
# registry, shortcuts, fonts or the fixed batch files at the root of C:.
set(QV_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
qv_wine_runner(${QV_WINE_RUN} ${CMAKE_BINARY_DIR}/wine "")
if(QV_BUILD_TESTS)
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-i386-dlls
                    OUTPUT_VARIABLE i386_dlls OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE i386_dlls_result)
    if(NOT i386_dlls_result EQUAL 0)
        message(FATAL_ERROR "Wine's 32-bit system DLLs could not be made ready (scripts/wine-i386-dlls)")
    endif()
    set(QV_WINE_RUN_I686 ${CMAKE_BINARY_DIR}/i686/wine-run)
    qv_wine_runner(${QV_WINE_RUN_I686} ${CMAKE_BINARY_DIR}/i686/wine ${i386_dlls})
endif()

set(QV_WIN64_DIR ${CMAKE_BINARY_DIR}/win64)
set(QV_WIN32_DIR ${CMAKE_BINARY_DIR}/win32)
set(QV_STUB_X86_64 ${QV_WIN64_DIR}/installer/setup.exe)
set(QV_STUB_I686 ${QV_WIN32_DIR}/installer/setup.exe)
# The builder for Windows: made by the x86_64 build only (one Windows builder
# is enough to ship; the i686 build stays the stub's).
set(QV_WINDOWS_QUORVANE ${QV_WIN64_DIR}/tools/quorvane.exe)

ExternalProject_Add(windows_x86_64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${QV_WIN64_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-x86_64.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
               -DQV_BUILD_TESTS=${QV_BUILD_TESTS}
               -DQV_WINE_RUN=${QV_WINE_RUN}
               -DQV_WINDOWS_BUILDER=ON
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${QV_STUB_X86_64} ${QV_WINDOWS_QUORVANE})

ExternalProject_Add(windows_i686
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${QV_WIN32_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
               -DQV_BUILD_TESTS=${QV_BUILD_TESTS}
               -DQV_WINE_RUN=${QV_WINE_RUN_I686}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${QV_STUB_I686})

# Both stub sizes and what each part of them costs, printed once both builds are done.
find_program(QV_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_custom_target(stub_sizes ALL
    COMMAND ${CMAKE_COMMAND} -DSTUBS=${QV_STUB_I686}|${QV_STUB_X86_64} -DOBJDUMP=${QV_MINGW_OBJDUMP}
            -P ${CMAKE_SOURCE_DIR}/cmake/PrintStubSizes.cmake
    DEPENDS windows_x86_64 windows_i686
    VERBATIM)

# The Windows tests of both builds join this build's test run (windows.* and
# windows.i686.*).
if(QV_BUILD_TESTS)
    file(WRITE ${CMAKE_BINARY_DIR}/windows-tests.cmake "subdirs(\"${QV_WIN64_DIR}\" \"${QV_WIN32_DIR}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/windows-tests.cmake)
endif()

# One persistent server per prefix and test run.
if(QV_BUILD_TESTS)
    add_test(NAME wine.start COMMAND ${QV_WINE_RUN} start)
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
    add_test(NAME wine.stop COMMAND ${QV_WINE_RUN} stop)
    set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
    add_test(NAME wine.i686.start COMMAND ${QV_WINE_RUN_I686} start)
    set_tests_properties(wine.i686.start PROPERTIES FIXTURES_SETUP wine_i686 TIMEOUT 300)
    add_test(NAME wine.i686.stop COMMAND ${QV_WINE_RUN_I686} stop)
    set_tests_properties(wine.i686.stop PROPERTIES FIXTURES_CLEANUP wine_i686)
endif()
