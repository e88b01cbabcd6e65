# TFTP wire format and the server's state machine, without sockets.
add_executable(tftp_packet_test ${CMAKE_CURRENT_LIST_DIR}/tftp_packet_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/tftp_server_machine_test.cpp)
target_link_libraries(tftp_packet_test PRIVATE fwcore GTest::gtest_main)
target_include_directories(tftp_packet_test PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME tftp_packet COMMAND tftp_packet_test)
set_tests_properties(tftp_packet PROPERTIES LABELS unit)
