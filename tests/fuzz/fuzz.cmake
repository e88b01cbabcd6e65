# Fuzz targets: one per entry point that reads outside input. Each target's committed
# seed inputs live in corpus/<name>/.
#
# In the fuzz preset (FW_FUZZ, clang) each is a libFuzzer binary fuzz_<name>; its test
# (label fuzz) replays the corpus and then fuzzes for FW_FUZZ_SHORT_SECONDS, and the
# fuzz-long target fuzzes each for FW_FUZZ_SECONDS, one after the other. In every other
# native build the same sources are linked with a plain replay main and the debug
# suite replays the corpora under its own sanitizers (label fuzz).
set(FW_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FW_FUZZ_SHORT_SECONDS 15 CACHE STRING "Seconds each fuzz test fuzzes its target")
set(FW_FUZZ_SECONDS 600 CACHE STRING "Seconds fuzz-long fuzzes each target")
set(FW_FUZZ_TARGETS "")

# fw_fuzz_target(name sources... [LIBS libs...] [FLAGS libFuzzer flags...])
function(fw_fuzz_target name)
  cmake_parse_arguments(F "" "" "LIBS;FLAGS" ${ARGN})
  set(corpus ${FW_FUZZ_DIR}/corpus/${name})
  if(FW_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${F_UNPARSED_ARGUMENTS})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    # Only the code under test is instrumented: the harness's own branches and
    # comparisons (its checks, its event decoding) are not what the fuzzer should chase,
    # and tracing them cost the TFTP target over half its speed.
    target_compile_options(${exe} PRIVATE
      -fno-sanitize-coverage=inline-8bit-counters,pc-table,indirect-calls,trace-cmp)
    set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME fuzz_${name}
             COMMAND sh ${FW_FUZZ_DIR}/run_fuzz.sh $<TARGET_FILE:${exe}> ${corpus} ${work}
                     ${FW_FUZZ_SHORT_SECONDS} - ${F_FLAGS})
    math(EXPR timeout "${FW_FUZZ_SHORT_SECONDS} + 120")
    # One fuzzer at a time: the machines this runs on have two cores for everything.
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT ${timeout}
                         RESOURCE_LOCK fuzzer)
  else()
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${F_UNPARSED_ARGUMENTS} ${FW_FUZZ_DIR}/replay_main.cpp)
    add_test(NAME fuzz_replay_${name} COMMAND ${exe} ${corpus})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz)
  endif()
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${FW_FUZZ_DIR})
  target_compile_options(${exe} PRIVATE -Wall -Wextra -Werror)
  if(F_LIBS)
    target_link_libraries(${exe} PRIVATE ${F_LIBS})
  endif()
  set(FW_FUZZ_TARGETS ${FW_FUZZ_TARGETS} ${name} PARENT_SCOPE)
  set(FW_FUZZ_FLAGS_${name} ${F_FLAGS} PARENT_SCOPE)
endfunction()

fw_fuzz_target(http_reply ${FW_FUZZ_DIR}/http_reply_fuzz.cpp LIBS fwcore fwplatform_posix)
fw_fuzz_target(digest_challenge ${FW_FUZZ_DIR}/digest_challenge_fuzz.cpp
               LIBS fwcore fwplatform_posix)
fw_fuzz_target(status_page ${FW_FUZZ_DIR}/status_page_fuzz.cpp LIBS fwcore)
# The run layer's two readers of outside input, alone (the rest of their layers needs
# the dialogs); libraries, so the fuzz build instruments them as the code under test.
add_library(fuzz_lib_validate_ip STATIC ${CMAKE_SOURCE_DIR}/wizard/validate_ip.cpp)
add_library(fuzz_lib_recovery_layout STATIC ${CMAKE_SOURCE_DIR}/recovery/recovery_layout.cpp)
target_include_directories(fuzz_lib_recovery_layout PRIVATE ${CMAKE_SOURCE_DIR})
fw_fuzz_target(validate_ip ${FW_FUZZ_DIR}/validate_ip_fuzz.cpp LIBS fuzz_lib_validate_ip)
# A few hundred bytes of events reach every state of the largest image; longer
# sequences only slow each execution down.
fw_fuzz_target(tftp_server ${FW_FUZZ_DIR}/tftp_server_fuzz.cpp LIBS fwcore FLAGS -max_len=256)
fw_fuzz_target(recovery_reply ${FW_FUZZ_DIR}/recovery_reply_fuzz.cpp LIBS fuzz_lib_recovery_layout)

# qoxsim's parsers, each apart from its socket (a library, so a target links only what
# its parser needs).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
add_library(fuzz_lib_qoxsim_parsers STATIC
  ${CMAKE_SOURCE_DIR}/sim/sim_digest.cpp ${CMAKE_SOURCE_DIR}/sim/sim_faults.cpp
  ${CMAKE_SOURCE_DIR}/sim/sim_hash.cpp ${CMAKE_SOURCE_DIR}/sim/sim_http_request.cpp
  ${CMAKE_SOURCE_DIR}/sim/sim_log.cpp ${CMAKE_SOURCE_DIR}/sim/sim_options.cpp
  ${CMAKE_SOURCE_DIR}/sim/sim_recovery_request.cpp ${CMAKE_SOURCE_DIR}/sim/sim_tftp_options.cpp)
target_link_libraries(fuzz_lib_qoxsim_parsers PUBLIC OpenSSL::Crypto Threads::Threads)
set(sim_parsers LIBS fuzz_lib_qoxsim_parsers)
fw_fuzz_target(sim_http_request ${FW_FUZZ_DIR}/sim_http_request_fuzz.cpp ${sim_parsers})
fw_fuzz_target(sim_authorization ${FW_FUZZ_DIR}/sim_authorization_fuzz.cpp ${sim_parsers})
# The device receives at most 2,048 bytes: opcode and 2,046 bytes of options.
fw_fuzz_target(sim_oack ${FW_FUZZ_DIR}/sim_oack_fuzz.cpp ${sim_parsers} FLAGS -max_len=2046)
fw_fuzz_target(sim_recovery_request ${FW_FUZZ_DIR}/sim_recovery_request_fuzz.cpp ${sim_parsers})

if(FW_FUZZ)
  set(long_commands "")
  set(long_targets "")
  foreach(name ${FW_FUZZ_TARGETS})
    list(APPEND long_commands COMMAND sh ${FW_FUZZ_DIR}/run_fuzz.sh
         $<TARGET_FILE:fuzz_${name}> ${FW_FUZZ_DIR}/corpus/${name}
         ${CMAKE_BINARY_DIR}/fuzz-work/${name} ${FW_FUZZ_SECONDS}
         ${CMAKE_BINARY_DIR}/fuzz-long-summary.txt ${FW_FUZZ_FLAGS_${name}})
    list(APPEND long_targets fuzz_${name})
  endforeach()
  # Each target in turn, never two at once; the summary lists executions, speed and
  # coverage per target.
  add_custom_target(fuzz-long
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/fuzz-long-summary.txt
    ${long_commands}
    COMMAND ${CMAKE_COMMAND} -E cat ${CMAKE_BINARY_DIR}/fuzz-long-summary.txt
    DEPENDS ${long_targets} USES_TERMINAL VERBATIM)
endif()
