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

sorvane_harden(SorvaneHelper)
install(TARGETS SorvaneHelper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sorvane)
# The one thing pkexec may run for the application: the socket unit switched on or off.
install(PROGRAMS ${linux}/helper-socket DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sorvane)
install(FILES ${generated}/sorvane-helper.socket ${generated}/sorvane-helper.service
        DESTINATION lib/systemd/system)
install(FILES ${linux}/com.sorvane.Sorvane.helper.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)

# The package's documents: Debian wants the changelog and the manual page compressed without a name or
# time stamp in them, so that the same sources give the same package.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/sorvane)
configure_file(${linux}/package/changelog.in ${generated}/changelog @ONLY)
configure_file(${linux}/package/Sorvane.1 ${generated}/Sorvane.1 @ONLY)
foreach(document changelog Sorvane.1)
  execute_process(COMMAND gzip -9nkf ${generated}/${document} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${linux}/package/copyright ${generated}/changelog.gz DESTINATION ${docdir})

if(TARGET Sorvane)
  sorvane_harden(Sorvane)
  install(TARGETS Sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${generated}/Sorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${linux}/package/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME sorvane)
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
# One line of the package's long description per line here, each short enough for Debian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "\
Sorvane finds junk in ten categories, large and duplicate files and similar
photos, shows a map of disk use, removes applications with their leftover
files, looks after startup items and extensions, and shows the health of the
drives, the battery and the Wi-Fi connection. It runs a scored checkup, checks
an e-mail address against a breach-lookup service and keeps an activity log of
every clean-up. Files go to the Trash unless the settings say otherwise.
The few tasks that need administrator rights are carried out by a small
socket-activated helper service, which only the administrators' group can
reach and which asks polkit for an administrator's approval.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SORVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads or runs without linking it: the runtime share of scripts/bootstrap's list,
# the tools the helper's set-up runs, and sysctl, which its memory purge runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, \
qml6-module-qt-labs-platform, qml6-module-qt-labs-folderlistmodel, libqt6svg6, xdg-utils, libglib2.0-bin, fonts-wqy-microhei, systemd, pkexec, procps")
# GNOME Shell shows the menu-bar extra's tray icon only through the AppIndicator extension.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "plocate, gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${linux}/package/postinst ${linux}/package/prerm ${linux}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(TARGET Sorvane)
  add_test(NAME PackageTest.InstallAndPackageLayout
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check-package.sh ${PROJECT_BINARY_DIR}
                   ${SORVANE_APP_INSTALL_PATH} ${SORVANE_HELPER_INSTALL_PATH})
  set_tests_properties(PackageTest.InstallAndPackageLayout PROPERTIES TIMEOUT 600)
endif()
