cmake_minimum_required(VERSION 3.25)
# Fails the build when PROGRAM needs a DLL that Windows does not ship (such as the
# compiler's thread or C++ runtime): the setup program must start on a bare system.
# RUNTIME_LISTED (separated by commas) names the C runtime functions that its link
# loads first (SetupProgramRuntime.cmake); every one the program imports must be there.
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

# The C runtime's imports: "\t<address>\t <hint>  <name>" lines below "DLL Name: msvcrt.dll".
string(REPLACE "," ";" listed "${RUNTIME_LISTED}")
string(REGEX MATCH "DLL Name: [mM][sS][vV][cC][rR][tT]\\.[dD][lL][lL]\n[^\n]*\n(\t[0-9a-f]+\t +[0-9]+ +[^\n]+\n)*" runtime "${dump}")
string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+ +[^\n]+" entries "${runtime}")
set(unlisted "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\t[0-9a-f]+\t +[0-9]+ +" "" function "${entry}")
    if(NOT function IN_LIST listed)
        list(APPEND unlisted ${function})
    endif()
endforeach()
if(unlisted)
    string(REPLACE ";" " " unlisted "${unlisted}")
    message(FATAL_ERROR "${PROGRAM} calls C runtime functions that its link does not load first: "
                        "${unlisted}; add them to cmake/SetupProgramRuntime.cmake (or to the "
                        "RUNTIME_FUNCTIONS of a test build), or the link may crash")
endif()
