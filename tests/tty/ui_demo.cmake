# The tty front end driven by keystrokes in tmux.
add_executable(ui_demo ${CMAKE_CURRENT_LIST_DIR}/ui_demo.cpp)
target_link_libraries(ui_demo PRIVATE fwfront_tty)
target_include_directories(ui_demo PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME tty_ui_demo COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/ui_demo.sh $<TARGET_FILE:ui_demo>)
set_tests_properties(tty_ui_demo PROPERTIES LABELS tty TIMEOUT 120 SKIP_RETURN_CODE 77)
