# The TFTP server over real sockets: tftp_probe is the real listener and session behind
# the scripted front end; tftp_server_test drives it with exact datagrams and with real
# clients (curl, atftp, and qoxsim's TFTP client when it has been built).
if(TARGET fwfront_scripted)
  add_executable(tftp_probe ${CMAKE_CURRENT_LIST_DIR}/tftp_probe.cpp)
  target_include_directories(tftp_probe PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(tftp_probe PRIVATE fwfront_scripted fwwizard fwcore fwplatform_posix)

  add_executable(tftp_server_test ${CMAKE_CURRENT_LIST_DIR}/tftp_server_test.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/tftp_client.cpp)
  target_include_directories(tftp_server_test PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(tftp_server_test PRIVATE GTest::gtest_main Threads::Threads)
  add_dependencies(tftp_server_test tftp_probe)

  if(TARGET qoxsim)
    set(FW_TFTP_QOXSIM $<TARGET_FILE:qoxsim>)
  else()
    set(FW_TFTP_QOXSIM ${CMAKE_BINARY_DIR}/sim/qoxsim)
  endif()
  fw_net_test(NAME tftp_server LABELS net
              COMMAND env TFTP_PROBE=$<TARGET_FILE:tftp_probe> QOXSIM=${FW_TFTP_QOXSIM}
                      $<TARGET_FILE:tftp_server_test>)
endif()

# The socket loop in-process (no program around it): a transfer and Cancel.
add_executable(tftp_run_test ${CMAKE_CURRENT_LIST_DIR}/tftp_run_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/tftp_client.cpp)
target_include_directories(tftp_run_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tftp_run_test PRIVATE fwcore fwplatform_posix GTest::gtest_main
                      Threads::Threads)
fw_net_test(NAME tftp_run LABELS net COMMAND $<TARGET_FILE:tftp_run_test>)
