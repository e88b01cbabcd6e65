# bench-tftp: our TFTP server against tftpd-hpa with the same client, inside the private
# namespace. A report, not a test: it prints medians and their ratio.
add_executable(udp_pingpong ${CMAKE_CURRENT_LIST_DIR}/udp_pingpong.cpp)
find_package(Threads REQUIRED)
target_link_libraries(udp_pingpong PRIVATE Threads::Threads)
set(FW_BENCH_TFTP_RUNS 7 CACHE STRING "Runs per server in bench-tftp")
set(FW_BENCH_TFTP_CPUS 0 CACHE STRING "taskset CPU list for bench-tftp's server and client")
if(TARGET tftp_probe)
  add_custom_target(bench-tftp
    COMMAND ${CMAKE_SOURCE_DIR}/tests/netns-run sh ${CMAKE_CURRENT_LIST_DIR}/bench.sh
            $<TARGET_FILE:tftp_probe> $<TARGET_FILE:udp_pingpong>
            ${FW_BENCH_TFTP_RUNS} ${FW_BENCH_TFTP_CPUS}
    DEPENDS tftp_probe udp_pingpong
    USES_TERMINAL
    COMMENT "TFTP download: ours against tftpd-hpa")
endif()
