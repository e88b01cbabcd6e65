# Windows tests: the real .exe programs under Wine + Xvfb, inside the private network
# namespace. The driver (windriver.exe) and a backend probe (winprobe.exe) are built here
# with mingw-w64; fwpush.exe / fwrescue.exe come from the Windows preset's build
# (FW_WINDOWS_BUILD_DIR). A test skips (77) when what it needs is missing.
find_program(FW_MINGW_CC x86_64-w64-mingw32-gcc-posix NAMES x86_64-w64-mingw32-gcc)
find_program(FW_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(FW_MINGW_WINDRES x86_64-w64-mingw32-windres)

set(FW_WIN_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/win)
set(FW_WINDRIVER ${FW_WIN_TEST_DIR}/windriver.exe)
set(FW_WINPROBE ${FW_WIN_TEST_DIR}/winprobe.exe)
set(FW_WINE_PREFIX ${CMAKE_BINARY_DIR}/tests/wineprefix)
set(FW_WIN_ARTIFACTS ${CMAKE_BINARY_DIR}/tests/artifacts)
set(FW_WIN_SRC ${CMAKE_CURRENT_LIST_DIR})

if(FW_MINGW_CC AND FW_MINGW_CXX AND FW_MINGW_WINDRES)
  set(mingw_static -static -static-libgcc)
  add_custom_command(
    OUTPUT ${FW_WINDRIVER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FW_WIN_TEST_DIR}
    COMMAND ${FW_MINGW_CC} -O2 -Wall -Wextra -Werror ${mingw_static} -o ${FW_WINDRIVER}
            ${FW_WIN_SRC}/windriver.c -lcomctl32 -luser32
    DEPENDS ${FW_WIN_SRC}/windriver.c
    COMMENT "Building windriver.exe with mingw-w64")

  # The probe links the Windows backend's sources directly: the native build has no
  # cross target for the library.
  file(GLOB win32_backend CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp
       ${CMAKE_SOURCE_DIR}/platform/win32/*.h ${CMAKE_SOURCE_DIR}/platform/*.h)
  list(FILTER win32_backend INCLUDE REGEX "\\.cpp$")
  list(APPEND win32_backend ${CMAKE_SOURCE_DIR}/platform/sockaddr.cpp
       ${CMAKE_SOURCE_DIR}/platform/ui_rules.cpp)
  add_custom_command(
    OUTPUT ${FW_WINPROBE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FW_WIN_TEST_DIR}
    COMMAND ${FW_MINGW_WINDRES} -I ${FW_WIN_SRC} -i ${FW_WIN_SRC}/winprobe.rc
            -o ${FW_WIN_TEST_DIR}/winprobe_res.o
    COMMAND ${FW_MINGW_CXX} -std=c++17 -O1 -Wall -Wextra -Werror -fno-exceptions -fno-rtti
            -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0501 -I${CMAKE_SOURCE_DIR} -mwindows
            ${mingw_static} -static-libstdc++ -o ${FW_WINPROBE}
            ${FW_WIN_SRC}/winprobe.cpp ${win32_backend} ${FW_WIN_TEST_DIR}/winprobe_res.o
            -lws2_32 -lcomctl32 -luser32 -lgdi32 -lwinmm
    DEPENDS ${FW_WIN_SRC}/winprobe.cpp ${FW_WIN_SRC}/winprobe.rc ${FW_WIN_SRC}/windriver.c
            ${win32_backend}
    COMMENT "Building winprobe.exe (the Win32 backend alone) with mingw-w64")
  add_custom_target(win_test_tools ALL DEPENDS ${FW_WINDRIVER} ${FW_WINPROBE})
endif()

# fw_win_test(NAME script [args...]): a script run by wine-run in its own session.
function(fw_win_test name script)
  fw_net_test(NAME ${name} LABELS win TIMEOUT 600
              COMMAND ${FW_WIN_SRC}/wine-run ${FW_WINE_PREFIX} ${FW_WIN_ARTIFACTS}/${name}
                      sh ${FW_WIN_SRC}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    RESOURCE_LOCK fw_wine_prefix
    ENVIRONMENT "FW_WINDRIVER=${FW_WINDRIVER};FW_WINPROBE=${FW_WINPROBE};FW_WD=${FW_WIN_SRC}/wd;FW_WINDOWS_BUILD_DIR=${FW_WINDOWS_BUILD_DIR};FW_WINE_TIMEOUT=420")
endfunction()

fw_win_test(win_backend_probe probe.sh)
fw_win_test(win_fwpush_warning fwpush_warning.sh)
