add_test(NAME source_rules COMMAND sh ${CMAKE_SOURCE_DIR}/tools/check_source.sh)
set_tests_properties(source_rules PROPERTIES LABELS unit)
