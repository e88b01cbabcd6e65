# qoxsim, the simulated device, checked against real peers (tftpd-hpa, curl) and
# hand-built recovery requests, each test in its own private network namespace.
add_executable(sim_recovery_probe ${CMAKE_CURRENT_LIST_DIR}/sim_recovery_probe.cpp)
target_compile_options(sim_recovery_probe PRIVATE -Wall -Wextra -Werror)

fw_net_test(NAME sim_digest LABELS net TIMEOUT 300
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/sim_digest.sh $<TARGET_FILE:qoxsim>)
fw_net_test(NAME sim_tftp LABELS net TIMEOUT 300
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/sim_tftp.sh $<TARGET_FILE:qoxsim>)
fw_net_test(NAME sim_recovery LABELS net TIMEOUT 300
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/sim_recovery.sh $<TARGET_FILE:qoxsim> $<TARGET_FILE:sim_recovery_probe>)
fw_net_test(NAME sim_fleet LABELS net TIMEOUT 300
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/sim_fleet.sh $<TARGET_FILE:qoxsim>)
