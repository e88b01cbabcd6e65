# fwfleet: its pure parts in-process (unit), and the program against qoxsim playing many
# devices, each test in its own private network namespace (label fleet); fwfleet.exe
# under wine (labels win and fleet).
add_executable(fleet_unit_test ${CMAKE_CURRENT_LIST_DIR}/fleet_unit_test.cpp)
target_link_libraries(fleet_unit_test PRIVATE fwfleet_program GTest::gtest_main)
target_include_directories(fleet_unit_test PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME fleet_unit COMMAND fleet_unit_test)
set_tests_properties(fleet_unit PROPERTIES LABELS "unit;fleet")

set(fleet_programs $<TARGET_FILE:fwfleet> $<TARGET_FILE:qoxsim> ${FW_TARGET_IMAGE_FILE})
fw_net_test(NAME fleet_status LABELS fleet TIMEOUT 120
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fleet_status.sh ${fleet_programs})
fw_net_test(NAME fleet_upgrade LABELS fleet TIMEOUT 240
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fleet_upgrade.sh ${fleet_programs})
fw_net_test(NAME fleet_recover LABELS fleet TIMEOUT 120
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fleet_recover.sh ${fleet_programs})
# fw_win_test comes from tests/win/win.cmake, included after this file (name order).
cmake_language(DEFER CALL fw_win_test win_fleet_status ../fleet/fleet_wine_status.sh
               ${CMAKE_BINARY_DIR}/sim/qoxsim)
cmake_language(DEFER CALL set_tests_properties win_fleet_status PROPERTIES LABELS "win;fleet")
