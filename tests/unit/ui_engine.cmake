# The Linux dialog engine (in-process, recording front end) and the scripted front end
# (a probe program run with scripts; its transcript read back).
add_executable(ui_probe ${CMAKE_CURRENT_LIST_DIR}/ui_probe.cpp)
target_link_libraries(ui_probe PRIVATE fwfront_scripted)
target_include_directories(ui_probe PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(ui_engine_test ${CMAKE_CURRENT_LIST_DIR}/ui_engine_test.cpp)
target_link_libraries(ui_engine_test PRIVATE fwplatform_posix GTest::gtest_main)
target_include_directories(ui_engine_test PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME ui_engine COMMAND ui_engine_test)
set_tests_properties(ui_engine PROPERTIES LABELS unit TIMEOUT 300)

add_executable(ui_scripted_test ${CMAKE_CURRENT_LIST_DIR}/ui_scripted_test.cpp
               ${CMAKE_SOURCE_DIR}/platform/scripted/script.cpp)
target_link_libraries(ui_scripted_test PRIVATE GTest::gtest_main)
target_include_directories(ui_scripted_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(ui_scripted_test PRIVATE UI_PROBE="$<TARGET_FILE:ui_probe>")
add_dependencies(ui_scripted_test ui_probe)
add_test(NAME ui_scripted COMMAND ui_scripted_test)
set_tests_properties(ui_scripted PROPERTIES LABELS unit TIMEOUT 300)
