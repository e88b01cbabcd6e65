# fwrescue.exe under wine recovers the simulated device (qoxsim --recovery from this build)
# end to end through its real dialogs and the multicast group of the private namespace.
# Deferred like upgrade.cmake: fw_win_test comes from win.cmake, included after this file.
cmake_language(DEFER CALL fw_win_test win_fwrescue_recovery fwrescue_recovery.sh
               ${CMAKE_BINARY_DIR}/sim/qoxsim)
# The search behind the connecting dialog: a real Enter key while it runs, and a device
# that answers to the group, with the PC's first or second address chosen.
# (A deferred call expands its arguments when it runs, so no loop variable here.)
cmake_language(DEFER CALL fw_win_test win_fwrescue_locate_enter fwrescue_locate.sh enter
               ${CMAKE_BINARY_DIR}/sim/qoxsim)
cmake_language(DEFER CALL fw_win_test win_fwrescue_locate_group_reply_first fwrescue_locate.sh
               group_reply ${CMAKE_BINARY_DIR}/sim/qoxsim 0)
cmake_language(DEFER CALL fw_win_test win_fwrescue_locate_group_reply_second fwrescue_locate.sh
               group_reply ${CMAKE_BINARY_DIR}/sim/qoxsim 1)
