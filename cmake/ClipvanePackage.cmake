# SPDX-License-Identifier: GPL-3.0-or-later
# The documentation Debian expects of every package, installed by `cmake --install` too,
# and the settings with which `cpack -G DEB` turns that installed layout into a package.

# Two packages come from one tree: "clipvane-cli", the command (component cli), and
# "clipvane", the window (component gui). Each carries the documentation under its own name.
set(CLIPVANE_DOC_DIRS "cli|${CMAKE_INSTALL_DATADIR}/doc/clipvane-cli"
                      "gui|${CMAKE_INSTALL_DATADIR}/doc/clipvane")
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
foreach(doc IN LISTS CLIPVANE_DOC_DIRS)
    string(REPLACE "|" ";" doc "${doc}")
    list(GET doc 0 doc_component)
    list(GET doc 1 doc_dir)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
                  ${PROJECT_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${doc_dir} COMPONENT ${doc_component})
endforeach()
# The window's desktop entry runs the command of the other package, which lintian cannot see.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/clipvane.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME clipvane COMPONENT gui)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clipvane)
set(CPACK_PACKAGE_VENDOR "The Clipvane developers")
set(CPACK_PACKAGE_CONTACT "The Clipvane developers <${CLIPVANE_SUPPORT_ADDRESS}>")
# Each package's description is its own: the first line is its summary. (No common
# summary is set, since CPack would put it in front of both.) Lines that fit the 80 columns
# of a package description.
string(JOIN "\n" CLIPVANE_PACKAGE_ABOUT
    "Clipvane converts a list of video files, one after the other, to one of"
    "33 output profiles (AVI, MPEG, MP4, MOV, WMV, FLV, 3GP, animated GIF,"
    "formats for portable players and phones, MP3 and WAV) or to a custom"
    "format. Results go to one folder or beside each source, and an existing"
    "file is never overwritten."
    ""
    "The conversions are done by FFmpeg's ffmpeg program, which Clipvane"
    "carries inside itself.")
string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION
    "batch video converter for the command line"
    "${CLIPVANE_PACKAGE_ABOUT}"
    ""
    "This package holds the command clipvane, which converts without a window"
    "or a display (clipvane --convert), for scripts, servers and clusters."
    "The window is in the package clipvane.")
string(JOIN "\n" CPACK_DEBIAN_GUI_DESCRIPTION
    "batch video converter for the desktop"
    "${CLIPVANE_PACKAGE_ABOUT}"
    ""
    "This package holds the window, its desktop entry and its sample clips;"
    "the command line is in the package clipvane-cli, which it depends on.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME clipvane-cli)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME clipvane)
# The window's package depends on exactly the same version of the command's.
set(CPACK_COMPONENT_GUI_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out when the packages are made (cmake/CPackProjectConfig.cmake), by
# dpkg-shlibdeps over the programs and over the ffmpeg they carry, so CPack's own run
# over each program alone is not wanted.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# What no linker entry shows: the AMR-NB encoder that the 3GP profiles need is in Debian's
# extra build of the FFmpeg libraries, which replaces the plain one (the command, which runs
# every conversion); Qt loads its platform plugin at run time, and the Qt GUI library only
# recommends it (the window).
set(CLIPVANE_PACKAGE_CLI_RUNTIME_DEPENDS "libavcodec-extra")
set(CLIPVANE_PACKAGE_GUI_RUNTIME_DEPENDS "qt6-qpa-plugins")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackClipvaneFiles.cmake CONTENT
     "set(CLIPVANE_PACKAGE_COMMAND \"$<TARGET_FILE:clipvane>\" \"$<TARGET_FILE:clipvane_command>\")
set(CLIPVANE_PACKAGE_WINDOW \"$<TARGET_FILE:clipvane_window>\")\n")
set(CPACK_CLIPVANE_FILES ${PROJECT_BINARY_DIR}/CPackClipvaneFiles.cmake)
set(CPACK_CLIPVANE_FFMPEG ${CLIPVANE_FFMPEG})
set(CPACK_CLIPVANE_CLI_RUNTIME_DEPENDS ${CLIPVANE_PACKAGE_CLI_RUNTIME_DEPENDS})
set(CPACK_CLIPVANE_GUI_RUNTIME_DEPENDS ${CLIPVANE_PACKAGE_GUI_RUNTIME_DEPENDS})
include(CPack)
