# The terminal fwpush run by an ordinary user: the program's message, then one line on
# how to get the right to the TFTP ports.
if(TARGET fwpush AND TARGET qoxsim)
  fw_net_test(NAME tty_fwpush_no_rights LABELS tty TIMEOUT 180
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fwpush_no_rights.sh $<TARGET_FILE:fwpush>
                      $<TARGET_FILE:qoxsim>)
endif()
