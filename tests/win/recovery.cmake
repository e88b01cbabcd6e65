# fwrescue.exe under wine recovers the simulated device (qoxsim --recovery from this build)
# end to end through its real dialogs and the multicast group of the private namespace.
# Deferred like upgrade.cmake: fw_win_test comes from win.cmake, included after this file.
cmake_language(DEFER CALL fw_win_test win_fwrescue_recovery fwrescue_recovery.sh
               ${CMAKE_BINARY_DIR}/sim/qoxsim)
