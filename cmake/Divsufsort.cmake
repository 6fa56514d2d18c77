# libdivsufsort for a Windows build of the builder. Debian ships it as a Linux
# library only, so its Debian source is fetched (checked against the SHA-256
# that Debian's libdivsufsort_2.0.1-5.dsc gives) and its four C files are built
# here as a static library with the mingw compiler. Its own CMake files are
# not used: they configure shared libraries, examples and packaging, and
# predate the CMake versions we use. The suffix array is unique, so this build
# sorts exactly as Debian's does and the optimal level writes the same bytes.
include(FetchContent)
enable_language(C)
FetchContent_Declare(divsufsort_source
    URL http://deb.debian.org/debian/pool/main/libd/libdivsufsort/libdivsufsort_2.0.1.orig.tar.bz2
    URL_HASH SHA256=55c02c86ea1763f581e0f50440008c554b8da2272129adee4ac84cb1362018bc
    DOWNLOAD_EXTRACT_TIMESTAMP ON)
FetchContent_GetProperties(divsufsort_source)
if(NOT divsufsort_source_POPULATED)
    FetchContent_Populate(divsufsort_source)
endif()

# The public header as its configuration makes it for 32-bit indices.
set(W64BIT "")
set(INCFILE "#include <inttypes.h>")
set(DIVSUFSORT_EXPORT "")
set(DIVSUFSORT_IMPORT "")
set(SAUCHAR_TYPE uint8_t)
set(SAINT32_TYPE int32_t)
set(SAINDEX_TYPE int32_t)
set(SAINT_PRId PRId32)
set(SAINDEX_PRId PRId32)
set(divsufsort_include ${CMAKE_BINARY_DIR}/divsufsort/include)
configure_file(${divsufsort_source_SOURCE_DIR}/include/divsufsort.h.cmake ${divsufsort_include}/divsufsort.h @ONLY)
file(WRITE ${divsufsort_include}/config.h
     "#define HAVE_INTTYPES_H 1\n#define HAVE_STDDEF_H 1\n#define HAVE_STDINT_H 1\n#define HAVE_STDLIB_H 1\n"
     "#define HAVE_STRING_H 1\n#define HAVE_MEMORY_H 1\n#define HAVE_SYS_TYPES_H 1\n#define INLINE inline\n"
     "#define PROJECT_VERSION_FULL \"2.0.1\"\n")

add_library(divsufsort STATIC
    ${divsufsort_source_SOURCE_DIR}/lib/divsufsort.c
    ${divsufsort_source_SOURCE_DIR}/lib/sssort.c
    ${divsufsort_source_SOURCE_DIR}/lib/trsort.c
    ${divsufsort_source_SOURCE_DIR}/lib/utils.c)
target_include_directories(divsufsort PUBLIC ${divsufsort_include}
                                      PRIVATE ${divsufsort_source_SOURCE_DIR}/include)
target_compile_definitions(divsufsort PRIVATE HAVE_CONFIG_H=1)
# Compiled for speed, not for the setup program's size.
set_target_properties(divsufsort PROPERTIES COMPILE_OPTIONS "-O2")
