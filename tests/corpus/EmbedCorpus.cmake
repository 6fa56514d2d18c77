# qv_embed_corpus(dir output): writes every file of dir into output as C++ table
# rows {"name", "bytes", size}, so that a test program carries its corpus with it
# (the Windows run then needs no access to the source tree). Adding or changing a
# file reconfigures the build.
function(qv_embed_corpus dir output)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*)
    list(SORT files)
    set(rows "")
    foreach(file IN LISTS files)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        get_filename_component(name ${file} NAME)
        file(READ ${file} hex HEX)
        file(SIZE ${file} size)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
        string(APPEND rows "{\"${name}\", \"${escaped}\", ${size}},\n")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT "${rows}" @ONLY)
endfunction()
