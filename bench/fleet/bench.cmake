# bench-fleet: fwfleet upgrades 100 simulated devices (qoxsim --devices 100) with the
# program clock 10 times faster (the reflash wait of 34.976 s takes 3.5 s), against one
# device alone: wall time as a ratio, peak memory and processor time. A report, not a test.
set(FW_BENCH_FLEET_DEVICES 100 CACHE STRING "Devices in bench-fleet")
add_custom_target(bench-fleet
  COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run sh ${CMAKE_CURRENT_LIST_DIR}/bench.sh
          $<TARGET_FILE:fwfleet> $<TARGET_FILE:qoxsim> ${FW_TARGET_IMAGE_FILE}
          ${FW_BENCH_FLEET_DEVICES}
  DEPENDS fwfleet qoxsim
  USES_TERMINAL
  COMMENT "fwfleet: 100 devices against one")
