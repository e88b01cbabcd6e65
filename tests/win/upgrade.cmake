# fwpush.exe under wine upgrades the simulated device (qoxsim from this build) end to end
# through its real dialogs; screenshots and the device's log stay in the artifacts.
# Deferred to the end of the directory: the areas are included in name order, and
# fw_win_test comes from win.cmake.
cmake_language(DEFER CALL fw_win_test win_fwpush_upgrade fwpush_upgrade.sh
               ${CMAKE_BINARY_DIR}/sim/qoxsim)
