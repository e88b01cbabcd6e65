# The upgrade path end to end: the scripted programs against qoxsim (or a web server that
# hangs on purpose) in the private network. The cases are the case_* functions of
# upgrade_cases.sh; each becomes one test.
add_executable(stub_web_device ${CMAKE_CURRENT_LIST_DIR}/stub_web_device.cpp)

# fwpush with an IP phone image (tag VELMOR5: "QOX-740", phone model 1), for the cases
# that need phone_model 1; the shipped builds cannot embed another image per test.
set(phone_image ${CMAKE_CURRENT_BINARY_DIR}/qox740_phone.bin)
add_custom_command(OUTPUT ${phone_image}
  COMMAND ${FW_MAKE_IMAGE} image ${phone_image} "VELMOR5 PHONE" "2.0.1(PH001)" 200000
  DEPENDS ${FW_MAKE_IMAGE}
  VERBATIM)
add_custom_target(fw_phone_image DEPENDS ${phone_image})
add_executable(fwpush-phone-scripted ${CMAKE_SOURCE_DIR}/fwpush/program_main.cpp)
target_include_directories(fwpush-phone-scripted PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(fwpush-phone-scripted PRIVATE
  "$<LINK_GROUP:RESCAN,fwpush_program,fwwizard,fwcore,fwfront_scripted,fwplatform_posix>")
fw_embed_resources(fwpush-phone-scripted ICON 286 RESOURCE 726 ${phone_image})
add_dependencies(fwpush-phone-scripted fw_phone_image)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/upgrade_cases.sh upgrade_case_lines REGEX "^case_[a-z0-9_]+\\(\\)")
foreach(line ${upgrade_case_lines})
  string(REGEX REPLACE "^case_([a-z0-9_]+)\\(\\).*" "\\1" case ${line})
  fw_net_test(NAME upgrade_e2e_${case} LABELS e2e TIMEOUT 280
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/upgrade_run.sh ${case} ${CMAKE_BINARY_DIR})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/upgrade_cases.sh)
