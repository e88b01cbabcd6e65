# Whole upgrades over a lossy TFTP path: qoxsim drops, duplicates and holds back datagrams
# in both directions (fixed seeds, so every run meets the same faults), and the image must
# still arrive byte for byte, in lock-step, with no block doubled by a duplicate ACK.
# fwpush upgrades the running device; fwrescue recovers it through the group.
add_test(NAME tftp_wire_check COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/tftp_wire_check_test.sh)
set_tests_properties(tftp_wire_check PROPERTIES LABELS unit)
foreach(program fwpush fwrescue)
  foreach(loss 1 5 20)
    fw_net_test(NAME loss_e2e_${program}_${loss} LABELS e2e TIMEOUT 280
                COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/loss_run.sh ${program} ${CMAKE_BINARY_DIR}
                        --loss ${loss} --dup 5 --delay 2 --delay-max-ms 40 --seed 11${loss})
  endforeach()
endforeach()
