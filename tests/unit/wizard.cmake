# The wizard's pure decisions (address check, reflash wait, success dialog, version
# check, wrap of the millisecond count), in-process.
add_executable(wizard_test ${CMAKE_CURRENT_LIST_DIR}/wizard_test.cpp)
target_link_libraries(wizard_test PRIVATE
  "$<LINK_GROUP:RESCAN,fwpush_program,fwrescue_program,fwrecovery,fwwizard,fwcore,fwplatform_posix>"
  GTest::gtest_main)
target_include_directories(wizard_test PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME wizard_unit COMMAND wizard_test)
set_tests_properties(wizard_unit PROPERTIES LABELS unit TIMEOUT 120)
