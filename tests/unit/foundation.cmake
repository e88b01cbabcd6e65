# The foundation: model tables of both programs, file names, the generated images and
# their build-time check, the image header copy, the address-list step, the templates.
add_executable(foundation_unit_test
  ${CMAKE_CURRENT_LIST_DIR}/foundation_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foundation_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foundation_startup_test.cpp)
target_include_directories(foundation_unit_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(foundation_unit_test PRIVATE
  FW_MAKE_IMAGE="${FW_MAKE_IMAGE}"
  FW_GENERATED_IMAGE="${FW_GENERATED_IMAGE}"
  FW_GENERATED_TRANSITION_IMAGE="${FW_GENERATED_TRANSITION_IMAGE}")
target_link_libraries(foundation_unit_test PRIVATE
  "$<LINK_GROUP:RESCAN,fwpush_program,fwrescue_program,fwrecovery,fwwizard,fwcore,fwplatform_posix>"
  GTest::gtest_main)
add_dependencies(foundation_unit_test fw_images)
add_test(NAME foundation_unit COMMAND foundation_unit_test)
set_tests_properties(foundation_unit PROPERTIES LABELS unit)
