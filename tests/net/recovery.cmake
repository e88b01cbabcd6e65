# The multicast recovery exchange against a device stand-in, in the private namespace.
# Only the socket and clock parts of the Linux backend are needed (no dialog engine).
add_executable(recovery_exchange_test ${CMAKE_CURRENT_LIST_DIR}/recovery_exchange_test.cpp
               ${CMAKE_SOURCE_DIR}/recovery/recovery_request.cpp
               ${CMAKE_SOURCE_DIR}/recovery/recovery_layout.cpp
               ${CMAKE_SOURCE_DIR}/recovery/recovery_socket.cpp
               ${CMAKE_SOURCE_DIR}/wizard/app_state.cpp
               ${CMAKE_SOURCE_DIR}/platform/posix/net.cpp
               ${CMAKE_SOURCE_DIR}/platform/sockaddr.cpp
               ${CMAKE_SOURCE_DIR}/platform/posix/net_group.cpp
               ${CMAKE_SOURCE_DIR}/platform/posix/clock.cpp)
target_include_directories(recovery_exchange_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(recovery_exchange_test GTest::gtest_main Threads::Threads)
fw_net_test(NAME recovery_exchange LABELS net
            COMMAND $<TARGET_FILE:recovery_exchange_test>)
