# The Linux dialog engine and the scripted front end.
add_executable(ui_probe ${CMAKE_CURRENT_LIST_DIR}/ui_probe.cpp)
target_link_libraries(ui_probe PRIVATE fwfront_scripted)
target_include_directories(ui_probe PRIVATE ${CMAKE_SOURCE_DIR})
