# Builds one settings-UI library from its configured resource script:
# preprocess, compile the resources, compile the entry point, link.
# Run by the build, and again into a scratch folder by the test that checks
# that two builds give the same bytes.
#
#   cmake -DCLANG=... -DLLVM_RC=... -DLLD_LINK=... -DSOURCE_DIR=...
#         -DART_DIR=... -DSCRIPT=<library>.rc -DWORK_DIR=... -DOUTPUT=<library>.dll
#         -P build_library.cmake

foreach(var CLANG LLVM_RC LLD_LINK SOURCE_DIR ART_DIR SCRIPT WORK_DIR OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "build_library.cmake: ${var} is not set")
    endif()
endforeach()

get_filename_component(library "${OUTPUT}" NAME_WE)
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")

set(target --target=x86_64-pc-windows-msvc)

# llvm-rc would look for a preprocessor of its own; running clang here keeps
# the choice of tool in the build's hands.
execute_process(
    COMMAND "${CLANG}" ${target} -E -P -x c -DRC_INVOKED -I "${SOURCE_DIR}"
            -o "${WORK_DIR}/${library}.rcpp" "${SCRIPT}"
    COMMAND_ERROR_IS_FATAL ANY)

# llvm-rc and lld-link read any argument that starts with a slash as an
# option (an absolute path beginning /c would be taken for /C), so their input
# files are named relative to the work folder.
execute_process(
    COMMAND "${LLVM_RC}" /no-preprocess /C 65001 /I "${ART_DIR}"
            /FO "${library}.res" "${library}.rcpp"
    WORKING_DIRECTORY "${WORK_DIR}"
    COMMAND_ERROR_IS_FATAL ANY)

execute_process(
    COMMAND "${CLANG}" ${target} -O2 -Wall -Wextra -Werror -c "${SOURCE_DIR}/dllmain.cpp"
            -o "${WORK_DIR}/${library}_dllmain.obj"
    COMMAND_ERROR_IS_FATAL ANY)

# /Brepro puts a hash of the contents where the link time would go, so that
# the same sources give the same file. No default libraries: the library
# imports nothing.
execute_process(
    COMMAND "${LLD_LINK}" /nologo /dll /machine:x64 /subsystem:windows
            /entry:DllMain /export:DllMain /nodefaultlib /Brepro
            "/implib:${library}.lib" "/out:${OUTPUT}"
            "${library}_dllmain.obj" "${library}.res"
    WORKING_DIRECTORY "${WORK_DIR}"
    COMMAND_ERROR_IS_FATAL ANY)
