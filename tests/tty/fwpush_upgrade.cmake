# A whole upgrade with the terminal fwpush, keyed in tmux, against qoxsim. It runs at the
# program's own clock (its full reflash wait), hence the generous time bound. The screen
# checks know the generated image's version, so builds that embed another image (or the
# two-image fwpush) leave it out.
if(TARGET fwpush AND TARGET qoxsim AND NOT FW_IMAGE AND NOT FW_TWO_IMAGE)
  fw_net_test(NAME tty_fwpush_upgrade LABELS tty TIMEOUT 240
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fwpush_upgrade.sh $<TARGET_FILE:fwpush>
                      $<TARGET_FILE:qoxsim> ${FW_GENERATED_IMAGE})
endif()
