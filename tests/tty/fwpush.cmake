# The Linux fwpush with the terminal front end, driven in tmux like a person would.
if(TARGET fwpush)
  fw_net_test(NAME tty_fwpush_warning_escape LABELS tty TIMEOUT 120
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fwpush_tty.sh $<TARGET_FILE:fwpush>)
endif()
