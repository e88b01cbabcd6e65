# bench-tftp: our TFTP server against tftpd-hpa and atftpd with the same clients, inside the private
# namespace. A report, not a test: it prints medians and their ratio.
add_executable(udp_pingpong ${CMAKE_CURRENT_LIST_DIR}/udp_pingpong.cpp)
find_package(Threads REQUIRED)
target_link_libraries(udp_pingpong PRIVATE Threads::Threads)
add_executable(tftp_serve ${CMAKE_CURRENT_LIST_DIR}/tftp_serve.cpp)
target_include_directories(tftp_serve PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tftp_serve PRIVATE fwcore fwplatform_posix)
set(FW_BENCH_TFTP_RUNS 21 CACHE STRING "Runs per server in bench-tftp")
if(TARGET tftp_probe)
  add_custom_target(bench-tftp
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fetch_atftpd.sh ${CMAKE_BINARY_DIR}/bench/atftpd
    COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run sh ${CMAKE_CURRENT_LIST_DIR}/bench.sh
            $<TARGET_FILE:tftp_probe> $<TARGET_FILE:tftp_serve> $<TARGET_FILE:udp_pingpong>
            ${FW_BENCH_TFTP_RUNS} ${CMAKE_BINARY_DIR}/bench/atftpd/root/usr/sbin/atftpd
    DEPENDS tftp_probe tftp_serve udp_pingpong
    USES_TERMINAL
    COMMENT "TFTP download: ours against tftpd-hpa and atftpd")
endif()
