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
# The embedding itself: the test binary carries the generated image as resource 726 and
# a small image as 319, the way the programs do.
set(foundation_small_image ${CMAKE_CURRENT_BINARY_DIR}/foundation_small.bin)
add_custom_command(OUTPUT ${foundation_small_image}
  COMMAND ${FW_MAKE_IMAGE} image ${foundation_small_image} "QoX4202 FiRmWaRe" "5.1.0(TR001)" 128
  DEPENDS ${FW_MAKE_IMAGE} VERBATIM)
add_custom_target(foundation_small_image DEPENDS ${foundation_small_image})
fw_embed_resources(foundation_unit_test RESOURCE 726 ${FW_GENERATED_IMAGE}
                                        RESOURCE 319 ${foundation_small_image})
add_dependencies(foundation_unit_test foundation_small_image)
