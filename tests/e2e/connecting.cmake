# The connecting dialog of a device request in fwrescue's recovery mode (post-upload poll)
# keeps Cancel in reach when the locate worker reports the device found.
add_executable(connecting_probe ${CMAKE_CURRENT_LIST_DIR}/connecting_probe.cpp)
target_include_directories(connecting_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(connecting_probe PRIVATE
  "$<LINK_GROUP:RESCAN,fwrescue_program,fwrecovery,fwwizard,fwcore,fwfront_scripted,fwplatform_posix>")
fw_net_test(NAME connecting_recovery_keeps_cancel LABELS e2e TIMEOUT 120
            COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/connecting_check.sh
                    $<TARGET_FILE:connecting_probe> $<TARGET_FILE:stub_web_device>)
