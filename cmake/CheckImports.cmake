# Fails the build when PROGRAM needs a DLL that Windows does not ship (such as the
# compiler's thread or C++ runtime): the setup program must start on a bare system.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOUPPER "${dll}" dll_upper)
    if(NOT dll_upper MATCHES "^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|OLE32|MSVCRT)\\.DLL$")
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not ship")
    endif()
    # An imported library is loaded and initialised at every start; those that
    # only some runs need are looked up when used (system/system_library.h).
    if(NOT dll_upper MATCHES "^(KERNEL32|ADVAPI32|MSVCRT)\\.DLL$")
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which every run would load: "
                            "look its functions up when they are used (system/system_library.h)")
    endif()
endforeach()
