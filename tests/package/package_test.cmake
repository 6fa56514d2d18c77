# Installs this build into a fresh prefix, then configures and builds the tiny
# product of product/ against it (find_package(Quorvane), quorvane_add_installer)
# and checks its installer with the installed builder: once built, built again
# when the generated file, the manifest or the builder changes, and left alone
# when nothing did. A call of quorvane_add_installer with a mistake stops the
# configuration with a message that names it.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DPRODUCT_DIR=... -P package_test.cmake
cmake_minimum_required(VERSION 3.20)

# Runs a command; its output goes to the variable named by output_variable,
# and any exit status but 0 ends the test with everything it said.
function(run output_variable)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
    endif()
    set(${output_variable} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${what}: expected to match \"${pattern}\" in:\n${text}")
    endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(source ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
set(installer ${build}/tiny-setup.exe)
set(quorvane ${prefix}/bin/quorvane)
file(REMOVE_RECURSE ${WORK_DIR})

run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/quorvane lib/quorvane/stubs/setup-i686.exe lib/quorvane/stubs/setup-x86_64.exe
             lib/cmake/Quorvane/QuorvaneConfig.cmake lib/cmake/Quorvane/QuorvaneConfigVersion.cmake)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "cmake --install did not install ${file}:\n${out}")
    endif()
endforeach()

file(COPY ${PRODUCT_DIR}/ DESTINATION ${source})
run(out ${CMAKE_COMMAND} -S ${source} -B ${build} -G "Unix Makefiles" -DCMAKE_PREFIX_PATH=${prefix})
run(out ${CMAKE_COMMAND} --build ${build})
expect_match("${out}" "Building the installer" "the first build")
run(out ${quorvane} verify ${installer})
expect_match("${out}" "OK: header, stub, 1 entries" "verify")
run(out ${quorvane} list ${installer})
expect_match("${out}" "product name +\"Tiny\"" "the product's name")
expect_match("${out}" "version +\"1.0\"" "the version configured into the manifest")
expect_match("${out}" "normal +4 .* version.txt" "the generated file")

run(out ${CMAKE_COMMAND} --build ${build})
if(out MATCHES "Building the installer")
    message(FATAL_ERROR "a build with nothing changed built the installer again:\n${out}")
endif()

# The generated file changes: its target makes it again, and the installer follows.
file(WRITE ${source}/version.in "1.0.1\n")
run(out ${CMAKE_COMMAND} --build ${build})
expect_match("${out}" "Building the installer" "the build after the generated file changed")
run(out ${quorvane} list ${installer})
expect_match("${out}" "normal +6 .* version.txt" "the generated file made again")

# The manifest changes.
file(READ ${source}/manifest.toml.in manifest)
string(REPLACE "name = \"Tiny\"" "name = \"Tiny Two\"" manifest "${manifest}")
file(WRITE ${source}/manifest.toml.in "${manifest}")
run(out ${CMAKE_COMMAND} --build ${build})
run(out ${quorvane} list ${installer})
expect_match("${out}" "product name +\"Tiny Two\"" "the changed manifest")

# The builder changes.
file(TOUCH ${quorvane})
run(out ${CMAKE_COMMAND} --build ${build})
expect_match("${out}" "Building the installer" "the build after the builder changed")
run(out ${quorvane} verify ${installer})

# Mistakes in the call: each configuration fails and says what is wrong.
set(mistakes
    "MANIFEST m.toml ARCH arm|ARCH is i686 or x86_64, not \"arm\""
    "MANIFEST m.toml LEVEL 9|LEVEL is 1 to 6, not \"9\""
    "ARCH x86_64|MANIFEST is required"
    "MANIFEST m.toml STUB x.exe|unknown arguments: STUB")
set(index 0)
foreach(mistake IN LISTS mistakes)
    string(REPLACE "|" ";" mistake "${mistake}")
    list(GET mistake 0 arguments)
    list(GET mistake 1 message)
    set(project ${WORK_DIR}/mistake-${index})
    file(WRITE ${project}/CMakeLists.txt
         "cmake_minimum_required(VERSION 3.20)\nproject(mistake LANGUAGES NONE)\n"
         "find_package(Quorvane REQUIRED)\nquorvane_add_installer(bad ${arguments})\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build -DCMAKE_PREFIX_PATH=${prefix}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(status EQUAL 0)
        message(FATAL_ERROR "quorvane_add_installer(bad ${arguments}) was accepted")
    endif()
    string(REGEX REPLACE "[ \n]+" " " said "${err}")
    string(FIND "${said}" "quorvane_add_installer(bad): ${message}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "quorvane_add_installer(bad ${arguments}): expected \"${message}\" in:\n${err}")
    endif()
    math(EXPR index "${index} + 1")
endforeach()
