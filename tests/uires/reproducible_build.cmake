# Rebuilds the six settings-UI libraries from scratch into SCRATCH_DIR and
# fails unless each is byte for byte the library of the build in BUILT_DIR.
foreach(var REBUILD_SCRIPT BUILT_DIR SCRATCH_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "reproducible_build.cmake: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH_DIR}")
# A second apart at least, so that a link time left in a file shows.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
execute_process(COMMAND "${CMAKE_COMMAND}" "-DDEST=${SCRATCH_DIR}" -P "${REBUILD_SCRIPT}"
    COMMAND_ERROR_IS_FATAL ANY)

set(libraries vdru5a vdru5b vdru5c vdruxa vdruxb vdruxc)
set(failed)
foreach(library IN LISTS libraries)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILT_DIR}/${library}.dll" "${SCRATCH_DIR}/${library}.dll"
        RESULT_VARIABLE different)
    if(different)
        list(APPEND failed ${library})
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "a second build gives other bytes for: ${failed}")
endif()
message(STATUS "6 libraries rebuilt with the same bytes")
