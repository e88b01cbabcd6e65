# The recovery exchange's layouts, apart from any socket.
add_executable(recovery_unit_test ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp
                                  ${CMAKE_SOURCE_DIR}/recovery/recovery_layout.cpp)
target_include_directories(recovery_unit_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(recovery_unit_test GTest::gtest_main)
add_test(NAME recovery_unit COMMAND recovery_unit_test)
set_tests_properties(recovery_unit PROPERTIES LABELS unit)
