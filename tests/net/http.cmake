# The HTTP client over real sockets, inside the private namespace.
add_executable(http_client_test ${CMAKE_CURRENT_LIST_DIR}/http_client_test.cpp)
target_include_directories(http_client_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(http_client_test PRIVATE fwcore fwplatform_posix GTest::gtest_main)
fw_net_test(NAME http_client LABELS net COMMAND $<TARGET_FILE:http_client_test>)

# The fatal paths end the process, so they run in a probe behind the scripted front end.
add_executable(http_probe ${CMAKE_CURRENT_LIST_DIR}/http_probe.cpp)
target_include_directories(http_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(http_probe PRIVATE fwfront_scripted fwwizard fwcore fwplatform_posix)
fw_net_test(NAME http_fatal_connect LABELS net TIMEOUT 180
            COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/http_probe_check.sh $<TARGET_FILE:http_probe>
                    connect "Upgrade Failed: Can't connect to QOX")
fw_net_test(NAME http_fatal_bind LABELS net TIMEOUT 180
            COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/http_probe_check.sh $<TARGET_FILE:http_probe>
                    bind "Upgrade Failed: Can't bind HTTP socket")
