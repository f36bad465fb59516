# Puts the prediction table beside the library: the trained one of the source
# tree when there is one, else an all-zero table of the right size, so every
# build has a table to load.
#   cmake -DSOURCE=... -DDESTINATION=... -DBYTES=... -P place_table.cmake
if(EXISTS "${SOURCE}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
    return()
endif()

set(zero_table_in_place FALSE)
if(EXISTS "${DESTINATION}")
    file(SIZE "${DESTINATION}" size)
    if(size EQUAL BYTES)
        file(READ "${DESTINATION}" content HEX)
        string(REGEX MATCH "[1-9a-f]" nonzero "${content}")
        if(NOT nonzero)
            set(zero_table_in_place TRUE)
        endif()
    endif()
endif()
if(NOT zero_table_in_place)
    file(REMOVE "${DESTINATION}")
    execute_process(COMMAND truncate -s ${BYTES} "${DESTINATION}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot write an all-zero ${DESTINATION}")
    endif()
endif()
