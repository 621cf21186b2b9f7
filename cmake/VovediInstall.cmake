# Where `cmake --install` puts the application on a Linux desktop (the XDG places under the
# prefix), and the Debian package `cpack -G DEB` makes from the same rules.

include(GNUInstallDirs)

set(VOVEDI_APP_ID "app.vovedi.Vovedi")

install(TARGETS vovedi vovedi-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/${VOVEDI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/images/zovare_vova.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps
        RENAME ${VOVEDI_APP_ID}.png)
configure_file(packaging/${VOVEDI_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${VOVEDI_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${VOVEDI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME "vovedi")
set(CPACK_PACKAGE_VENDOR "Vovedi")
set(CPACK_PACKAGE_CONTACT "Vovedi developers <developers@vovedi.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A private wellness companion that stays on your computer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# The libraries' packages, found from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded at run time rather than linked: the QML modules, the speech model, the
# fonts the screens draw with, the text-to-speech engine and the audio plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-dialogs, qml6-module-qtcore, qml6-module-qtmultimedia, qml6-module-qttexttospeech, qt6-speech-flite-plugin, pocketsphinx-en-us, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, libqt6sql6-sqlite, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
include(CPack)
