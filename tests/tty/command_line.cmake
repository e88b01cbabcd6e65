# --help / --version / a wrong option of the Linux terminal programs. The image version
# is the generated image's, so builds that embed another image leave it out.
if(TARGET fwpush AND TARGET fwrescue AND NOT FW_IMAGE AND NOT FW_TWO_IMAGE)
  add_test(NAME tty_command_line
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/command_line.sh ${PROJECT_VERSION} "5.2.13(GW002)"
                   $<TARGET_FILE:fwpush> $<TARGET_FILE:fwrescue>)
  set_tests_properties(tty_command_line PROPERTIES LABELS tty TIMEOUT 60)
endif()
