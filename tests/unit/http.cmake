# The HTTP device access core without sockets: MD5, Digest, reply status, status-page
# fields, centring and socket address conversions. OpenSSL's MD5 is the independent
# reference here only; product code never links it.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_executable(core_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/md5_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_parse_test.cpp)
target_include_directories(core_unit_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(core_unit_tests PRIVATE fwcore fwplatform_posix OpenSSL::Crypto
                      GTest::gtest_main)
add_test(NAME core_unit COMMAND core_unit_tests)
set_tests_properties(core_unit PROPERTIES LABELS unit)
