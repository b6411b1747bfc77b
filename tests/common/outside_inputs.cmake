# Outside input through every driver library's frame: raw settings records
# and the font queries with any arguments, once for each of the six
# variants, each built from the core, its renderer and its variant unit.
foreach(variant vdra5a vdra5b vdra5c vdraxa vdraxb vdraxc)
    if(variant MATCHES "^vdra5")
        set(renderer vdra_pcl5e)
    else()
        set(renderer vdra_pclxl)
    endif()
    add_executable(test_outside_${variant}
        ${CMAKE_CURRENT_LIST_DIR}/test_outside_devmode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_outside_font_queries.cpp
        ${PROJECT_SOURCE_DIR}/printer_common/nt/variants/${variant}.cpp
    )
    target_include_directories(test_outside_${variant} PRIVATE
        ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/booklet ${PROJECT_SOURCE_DIR}/printer_common/nt)
    target_link_libraries(test_outside_${variant} PRIVATE
        vdra_core ${renderer} vdraplatform pcl_reader pclxl_decoder GTest::gtest_main)
    gtest_discover_tests(test_outside_${variant} TEST_PREFIX "${variant}.")
endforeach()
