# Structure test of the resident-font metric records. Included by the top-level
# CMakeLists after GTest has been found.

add_executable(test_font_metric_resources
    ${CMAKE_CURRENT_LIST_DIR}/test_font_metric_resources.cpp
    ${CMAKE_SOURCE_DIR}/printer_common/nt/common/font_metric_resources.cpp)
target_include_directories(test_font_metric_resources PRIVATE
    ${CMAKE_SOURCE_DIR})
target_compile_features(test_font_metric_resources PRIVATE cxx_std_20)
target_link_libraries(test_font_metric_resources PRIVATE GTest::gtest_main)
gtest_discover_tests(test_font_metric_resources)
