# Installation as a Linux desktop program (the client, its launcher entry and icons, and the
# simulator) and a Debian package of it built by CPack. See README.md, "Installing".
include(GNUInstallDirs)

if(TARGET smsclient)
  install(TARGETS smsclient RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/smsclient.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/smsclient.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The PNGs are drawn by scripts/make-icon from the same shapes as the SVG.
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/smsclient.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
if(TARGET platform-sim)
  install(TARGETS platform-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME smsclient)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "SMS Code Client developers")
set(CPACK_PACKAGE_CONTACT "SMS Code Client developers <smsclient@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for an SMS verification-code platform")
set(CPACK_PACKAGE_DESCRIPTION
    "Log in to an SMS verification-code platform, rent numbers for a project, watch the codes \
arrive, send messages and keep the account, records and funds in view. Includes platform-sim, a \
local stand-in of the platform.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt 6, libcurl, Duktape, Nettle, libxdo, SQLite ...) become
# Depends through dpkg-shlibdeps. Qt's xcb platform plugin and its media back-ends come with
# libqt6gui6 and libqt6multimedia6, which that already names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The forms are laid out for a CJK font of these metrics; without one Chinese texts still show,
# but may not fit their units.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
