# The packages: the Debian package from the release build (installed, used by an ordinary
# user, removed) and the Windows zip from the windows build (its fwpush.exe under wine).
set(FW_RELEASE_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/release" CACHE PATH
    "The release preset's build (the Debian package is made there)")
add_test(NAME pkg_deb_install
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/deb_install.sh ${CMAKE_COMMAND}
                 ${FW_RELEASE_BUILD_DIR} ${CMAKE_SOURCE_DIR})
# dpkg and the machine's /usr/bin are one per machine.
set_tests_properties(pkg_deb_install PROPERTIES LABELS pkg TIMEOUT 600 SKIP_RETURN_CODE 77
                     RESOURCE_LOCK fw_dpkg)

# The zip's fwpush.exe opens its warning dialog under wine. Deferred: fw_win_test comes
# from tests/win/win.cmake, included after this file.
function(fw_pkg_zip_test)
  fw_win_test(pkg_zip_warning ../pkg/zip_warning.sh ${CMAKE_COMMAND})
  set_tests_properties(pkg_zip_warning PROPERTIES LABELS "pkg;win")
endfunction()
cmake_language(DEFER CALL fw_pkg_zip_test)
