# SPDX-License-Identifier: GPL-3.0-or-later
# The documentation Debian expects of every package, installed by `cmake --install` too,
# and the settings with which `cpack -G DEB` turns that installed layout into a package.

set(CLIPVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/clipvane)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
# -n leaves the name and time out of the gzip header, so the same changelog always
# compresses to the same bytes.
find_program(CLIPVANE_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CLIPVANE_GZIP} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(clipvane_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CLIPVANE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clipvane)
set(CPACK_PACKAGE_VENDOR "The Clipvane developers")
set(CPACK_PACKAGE_CONTACT "The Clipvane developers <${CLIPVANE_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch video converter for the desktop")
# One text, broken into lines that fit the 80 columns of a package description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Clipvane converts a list of video files, one after the other, to one of"
    "33 output profiles (AVI, MPEG, MP4, MOV, WMV, FLV, 3GP, animated GIF,"
    "formats for portable players and phones, MP3 and WAV) or to a custom"
    "format. Results go to one folder or beside each source, and an existing"
    "file is never overwritten."
    ""
    "The conversions are done by FFmpeg's ffmpeg program, which Clipvane"
    "carries inside itself.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out when the package is made (cmake/CPackProjectConfig.cmake), by
# dpkg-shlibdeps over the program and over the ffmpeg it carries, so CPack's own run
# over the program alone is not wanted.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# What no linker entry shows: Qt loads its platform plugin at run time (the Qt GUI
# library only recommends it), and the AMR-NB encoder that the 3GP profiles need is in
# Debian's extra build of the FFmpeg libraries, which replaces the plain one.
set(CLIPVANE_PACKAGE_RUNTIME_DEPENDS "qt6-qpa-plugins, libavcodec-extra")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackClipvaneFiles.cmake CONTENT
     "set(CLIPVANE_PACKAGE_PROGRAM \"$<TARGET_FILE:clipvane>\")\n")
set(CPACK_CLIPVANE_FILES ${PROJECT_BINARY_DIR}/CPackClipvaneFiles.cmake)
set(CPACK_CLIPVANE_FFMPEG ${CLIPVANE_FFMPEG})
set(CPACK_CLIPVANE_RUNTIME_DEPENDS ${CLIPVANE_PACKAGE_RUNTIME_DEPENDS})
include(CPack)
