# The resident-font queries, once through each driver: the PCL5e build with
# variant A and the PCL XL build with variant A.
foreach(build pcl5e pclxl)
    if(build STREQUAL "pcl5e")
        set(suffix "")
        set(variant vdra5a)
    else()
        set(suffix "_pclxl")
        set(variant vdraxa)
    endif()
    add_executable(test_font_queries${suffix}
        ${CMAKE_CURRENT_LIST_DIR}/test_font_queries.cpp
        ${PROJECT_SOURCE_DIR}/printer_common/nt/variants/${variant}.cpp
    )
    target_include_directories(test_font_queries${suffix} PRIVATE
        ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/printer_common/nt)
    target_link_libraries(test_font_queries${suffix} PRIVATE vdra_core vdra_${build} vdraplatform GTest::gtest_main)
    if(build STREQUAL "pclxl")
        # The tables and the stand-in's objects are tested in the PCL5e build.
        target_compile_definitions(test_font_queries${suffix} PRIVATE VDRA_FONT_QUERIES_ONLY)
    endif()
    gtest_discover_tests(test_font_queries${suffix} TEST_PREFIX "${build}.")
endforeach()
