# The shell harness library's own contract (waits, processes, exit steps, checks).
add_test(NAME harness_lib COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/harness_test.sh)
set_tests_properties(harness_lib PROPERTIES LABELS unit TIMEOUT 120)
