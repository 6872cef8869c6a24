# Installation and the Debian package: the program, the helper with its systemd units and polkit
# policy, the desktop entry and icon, and the resources the program finds in "../share/sorvane".

include(GNUInstallDirs)

# The units and the helper's list of admitted programs name absolute paths; they are the package's.
set(SORVANE_PACKAGE_PREFIX /usr)
set(SORVANE_APP_INSTALL_PATH "${SORVANE_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR}/Sorvane")
set(SORVANE_HELPER_INSTALL_PATH "${SORVANE_PACKAGE_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/sorvane/SorvaneHelper")
string(FIND ":${SORVANE_CLIENT_EXECUTABLES}:" ":${SORVANE_APP_INSTALL_PATH}:" admitted)
if(admitted EQUAL -1)
  message(WARNING "The helper admits ${SORVANE_CLIENT_EXECUTABLES}, not the packaged ${SORVANE_APP_INSTALL_PATH}")
endif()

set(linux ${PROJECT_SOURCE_DIR}/resources/linux)
set(generated ${PROJECT_BINARY_DIR}/linux)
configure_file(${linux}/sorvane-helper.socket.in ${generated}/sorvane-helper.socket @ONLY)
configure_file(${linux}/sorvane-helper.service.in ${generated}/sorvane-helper.service @ONLY)
configure_file(${linux}/com.sorvane.Sorvane.desktop.in ${generated}/com.sorvane.Sorvane.desktop @ONLY)

install(TARGETS SorvaneHelper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sorvane)
# The one thing pkexec may run for the application: the socket unit switched on or off.
install(PROGRAMS ${linux}/helper-socket DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sorvane)
install(FILES ${generated}/sorvane-helper.socket ${generated}/sorvane-helper.service
        DESTINATION lib/systemd/system)
install(FILES ${linux}/com.sorvane.Sorvane.helper.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)

if(TARGET Sorvane)
  install(TARGETS Sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The copy beside the built program already holds the fonts and symbols; the units, the macOS rules
  # and the desktop files are not the program's to read.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/bin/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sorvane
          PATTERN linux EXCLUDE PATTERN rules-macos EXCLUDE)
  install(FILES ${generated}/com.sorvane.Sorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/Sorvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME com.sorvane.Sorvane.svg)
endif()

# scripts/package builds the two programs and then runs cpack; installing must not build the tests too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Sorvane)
set(CPACK_PACKAGE_CONTACT "Sorvane <support@sorvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop maintenance and clean-up utility with a privileged helper")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SORVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads or runs without linking it: the runtime share of scripts/bootstrap's list,
# and the tools the helper's set-up runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, \
qml6-module-qt-labs-platform, libqt6svg6, xdg-utils, libglib2.0-bin, fonts-wqy-microhei, systemd, pkexec")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "plocate")
include(CPack)

if(TARGET Sorvane)
  add_test(NAME PackageTest.InstallAndPackageLayout
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check-package.sh ${PROJECT_BINARY_DIR}
                   ${SORVANE_APP_INSTALL_PATH} ${SORVANE_HELPER_INSTALL_PATH})
  set_tests_properties(PackageTest.InstallAndPackageLayout PROPERTIES TIMEOUT 600)
endif()
