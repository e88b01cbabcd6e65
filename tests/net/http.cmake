# The HTTP client over real sockets, inside the private namespace.
add_executable(http_client_test ${CMAKE_CURRENT_LIST_DIR}/http_client_test.cpp)
target_include_directories(http_client_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(http_client_test PRIVATE fwcore fwplatform_posix GTest::gtest_main)
fw_net_test(NAME http_client LABELS net COMMAND $<TARGET_FILE:http_client_test>)
