# fwrescue's recovery path end to end: fwrescue-scripted against qoxsim --recovery or
# against recovery_peer, a stand-in device that misbehaves on purpose.
add_executable(recovery_peer ${CMAKE_CURRENT_LIST_DIR}/recovery_peer.cpp)
foreach(case whole no_device cancel_search reply_address_zero port_taken
        junk_before_reply long_serial enter_during_search)
  fw_net_test(NAME recovery_e2e_${case} LABELS e2e
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/recovery_run.sh ${case} ${CMAKE_BINARY_DIR})
endforeach()
