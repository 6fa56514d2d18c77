# Writes zeros over the two fields of PROGRAM's PE header that signing sets: the
# checksum field (the linker fills it in) and the security directory entry (the
# linker leaves it zero). The builder writes both as zero in the stub it appends
# to, so a stub that has them zero already is exactly the bytes in front of every
# archive and every installed Uninstall.EXE.
function(read_le offset size result)
    file(READ ${PROGRAM} hex OFFSET ${offset} LIMIT ${size} HEX)
    set(value 0)
    math(EXPR last "${size} - 1")
    foreach(i RANGE ${last} 0 -1)
        math(EXPR at "${i} * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        math(EXPR value "(${value} << 8) + 0x${byte}")
    endforeach()
    set(${result} ${value} PARENT_SCOPE)
endfunction()

function(write_zeros offset count)
    execute_process(COMMAND dd if=/dev/zero of=${PROGRAM} bs=1 seek=${offset} count=${count} conv=notrunc
                            status=none
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot write ${PROGRAM}")
    endif()
endfunction()

read_le(60 4 pe) # where "PE\0\0" stands
file(READ ${PROGRAM} signature OFFSET ${pe} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
    message(FATAL_ERROR "${PROGRAM} has no PE header")
endif()
math(EXPR optional "${pe} + 24")
read_le(${optional} 2 magic)
if(magic EQUAL 267) # 0x10B, PE32: 16 bytes of data directory entries start at 96
    math(EXPR security_entry "${optional} + 96 + 4 * 8")
elseif(magic EQUAL 523) # 0x20B, PE32+: they start at 112
    math(EXPR security_entry "${optional} + 112 + 4 * 8")
else()
    message(FATAL_ERROR "${PROGRAM} has an optional header of unknown kind ${magic}")
endif()
math(EXPR checksum_field "${optional} + 64")
write_zeros(${checksum_field} 4)
write_zeros(${security_entry} 8)
