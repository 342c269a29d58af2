# How Setup is installed on a Debian system, and the .deb CPack makes of it:
# quornhaven-setup_<version>-1_<arch>.deb. scripts/package.sh configures a
# Release build with QH_PACKAGE=ON, builds it and proves it on a clean system.
set(QH_PACKAGE_NAME quornhaven-setup)
# The program and its statistics library live together, off the search path.
set(QH_PACKAGE_LIBDIR lib/${QH_PACKAGE_NAME})
set(QH_PACKAGE_DOCDIR share/doc/${QH_PACKAGE_NAME})
set(QH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QH_PACKAGING_BUILD_DIR ${PROJECT_BINARY_DIR}/packaging)

set_target_properties(Setup PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS Setup RUNTIME DESTINATION ${QH_PACKAGE_LIBDIR})
install(TARGETS weblog LIBRARY DESTINATION ${QH_PACKAGE_LIBDIR} NAMELINK_SKIP)

# The command users type.
file(MAKE_DIRECTORY ${QH_PACKAGING_BUILD_DIR})
file(CREATE_LINK ../${QH_PACKAGE_LIBDIR}/Setup ${QH_PACKAGING_BUILD_DIR}/${QH_PACKAGE_NAME} SYMBOLIC)
install(FILES ${QH_PACKAGING_BUILD_DIR}/${QH_PACKAGE_NAME} DESTINATION bin)

# The menu entry and its icon, drawn with the rest of the art.
install(FILES ${QH_PACKAGING_DIR}/${QH_PACKAGE_NAME}.desktop DESTINATION share/applications)
add_custom_command(
    OUTPUT ${QH_PACKAGING_BUILD_DIR}/icons.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QH_PACKAGING_BUILD_DIR}/icons
    COMMAND qh-skin-art --icons ${QH_PACKAGING_BUILD_DIR}/icons
    COMMAND ${CMAKE_COMMAND} -E touch ${QH_PACKAGING_BUILD_DIR}/icons.stamp
    DEPENDS qh-skin-art
    COMMENT "Drawing the desktop icons"
    VERBATIM)
add_custom_target(qh-desktop-icons ALL DEPENDS ${QH_PACKAGING_BUILD_DIR}/icons.stamp)
install(DIRECTORY ${QH_PACKAGING_BUILD_DIR}/icons/hicolor DESTINATION share/icons)

# With the project's version, compressed as Debian wants them: no name or
# time stamp in the gzip header.
foreach(source IN ITEMS ${QH_PACKAGE_NAME}.1 changelog)
    configure_file(${QH_PACKAGING_DIR}/${source}.in ${QH_PACKAGING_BUILD_DIR}/${source} @ONLY)
    add_custom_command(
        OUTPUT ${QH_PACKAGING_BUILD_DIR}/${source}.gz
        COMMAND gzip -9nc ${QH_PACKAGING_BUILD_DIR}/${source} > ${QH_PACKAGING_BUILD_DIR}/${source}.gz
        DEPENDS ${QH_PACKAGING_BUILD_DIR}/${source}
        VERBATIM)
endforeach()
add_custom_target(qh-package-docs ALL
    DEPENDS ${QH_PACKAGING_BUILD_DIR}/${QH_PACKAGE_NAME}.1.gz ${QH_PACKAGING_BUILD_DIR}/changelog.gz)
install(FILES ${QH_PACKAGING_BUILD_DIR}/${QH_PACKAGE_NAME}.1.gz DESTINATION share/man/man1)
install(FILES ${QH_PACKAGING_BUILD_DIR}/changelog.gz DESTINATION ${QH_PACKAGE_DOCDIR}
        RENAME changelog.Debian.gz)
install(FILES ${QH_PACKAGING_DIR}/copyright DESTINATION ${QH_PACKAGE_DOCDIR})
install(FILES ${QH_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME ${QH_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QH_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR Quornhaven)
set(CPACK_PACKAGE_CONTACT "Quornhaven <support@quornhaven.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web installer for Quornhaven Oskra")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quornhaven Oskra Setup shows a window in 20 languages where the user picks a\n"
    "folder, accepts the licence and presses Install. It downloads the product's\n"
    "full installer over HTTPS on ten connections, resuming interrupted\n"
    "downloads, checks its MD5 sum and code signature, runs it silently while a\n"
    "slideshow and progress bar run, and offers to start the product.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quornhaven.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No library names the authorities every download and signature check needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS ca-certificates)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/weblog)
# Fonts for the 20 languages, Wayland sessions, opening web pages, and the
# proxies set in GNOME's or KDE's settings or as a PAC file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-wqy-microhei, fonts-noto-core, qt6-wayland, xdg-utils, libproxy1-plugin-gsettings, libproxy1-plugin-kconfig, libproxy1-plugin-webkit")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack installs what package.sh built, not the whole project.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
