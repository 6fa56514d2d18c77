# Quorvane's CMake package (installed by `cmake --install`): the builder as
# the imported program Quorvane::quorvane and quorvane_add_installer(), which
# makes an installer a target of a product's build.
#
#   find_package(Quorvane 0.1 REQUIRED)
#   quorvane_add_installer(product_setup
#       MANIFEST installer/manifest.toml   # relative to the current source folder
#       OUTPUT product-setup.exe           # default <NAME>.exe in the current binary folder
#       ARCH x86_64                        # i686 (the default) or x86_64
#       LEVEL 6                            # 1 to 6; default: the manifest's [data] level
#       DEPENDS product_files app.exe)     # targets built first, files the installer depends on
#
# The installer is built again when the manifest, a file it reads (texts,
# scripts, sources, a folder a pattern reads), the stub, the builder or a
# DEPENDS item changes: the builder writes the inputs it read to a dependency
# file that the Makefile and Ninja generators read.
if(CMAKE_VERSION VERSION_LESS 3.20)
    # The Makefile generators read a custom command's dependency file from 3.20 on.
    message(FATAL_ERROR "The Quorvane package needs CMake 3.20 or later, not ${CMAKE_VERSION}")
endif()

get_filename_component(_quorvane_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Quorvane::quorvane)
    add_executable(Quorvane::quorvane IMPORTED)
    set_target_properties(Quorvane::quorvane PROPERTIES
        IMPORTED_LOCATION "${_quorvane_prefix}/bin/quorvane${CMAKE_HOST_EXECUTABLE_SUFFIX}")
endif()
# The builder finds its stubs here itself; named for the DEPENDS below.
set(QUORVANE_STUB_DIR "${_quorvane_prefix}/lib/quorvane/stubs")
unset(_quorvane_prefix)

function(quorvane_add_installer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANIFEST;OUTPUT;ARCH;LEVEL" "DEPENDS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quorvane_add_installer(${name}): unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT arg_MANIFEST)
        message(FATAL_ERROR "quorvane_add_installer(${name}): MANIFEST is required")
    endif()
    if(NOT arg_ARCH)
        set(arg_ARCH i686)
    endif()
    if(NOT arg_ARCH MATCHES "^(i686|x86_64)$")
        message(FATAL_ERROR "quorvane_add_installer(${name}): ARCH is i686 or x86_64, not \"${arg_ARCH}\"")
    endif()
    if(NOT arg_OUTPUT)
        set(arg_OUTPUT ${name}.exe)
    endif()
    get_filename_component(manifest "${arg_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

    set(options --arch ${arg_ARCH})
    if(DEFINED arg_LEVEL)
        if(NOT arg_LEVEL MATCHES "^[1-6]$")
            message(FATAL_ERROR "quorvane_add_installer(${name}): LEVEL is 1 to 6, not \"${arg_LEVEL}\"")
        endif()
        list(APPEND options --level ${arg_LEVEL})
    endif()
    set(depfile_options "")
    if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
        set(depfile_options DEPFILE ${output}.d)
        list(APPEND options --depfile ${output}.d)
    endif()

    add_custom_command(OUTPUT ${output}
        COMMAND Quorvane::quorvane build ${manifest} -o ${output} ${options} -q
        DEPENDS ${manifest} $<TARGET_FILE:Quorvane::quorvane> ${QUORVANE_STUB_DIR}/setup-${arg_ARCH}.exe
                ${arg_DEPENDS}
        ${depfile_options}
        COMMENT "Building the installer ${output}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${output})
    set_target_properties(${name} PROPERTIES QUORVANE_INSTALLER ${output})
endfunction()
