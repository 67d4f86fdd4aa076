# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree at BUILD_DIR into PREFIX (emptied first) and runs
# desktop-file-validate on the desktop entry that the install put there.
include(${CMAKE_CURRENT_LIST_DIR}/InstallBuild.cmake)
install_build(${BUILD_DIR} ${PREFIX})
set(entry ${PREFIX}/share/applications/${APP_ID}.desktop)
if(NOT EXISTS ${entry})
    message(FATAL_ERROR "the install put no desktop entry at ${entry}")
endif()
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
    message(FATAL_ERROR "desktop-file-validate is missing: run tools/install-deps.sh "
                        "(Debian package desktop-file-utils)")
endif()
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE valid OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT valid EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${entry}:\n${out}")
endif()
# The file manager hands the selected files over only when the entry asks for them.
file(STRINGS ${entry} exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=clipvane %F")
    message(FATAL_ERROR "unexpected ${exec} in ${entry}")
endif()
file(READ ${entry} text)
string(REGEX MATCH "\nMimeType=[^\n]*" types "${text}")
foreach(type video/mp4 video/x-matroska video/webm video/x-msvideo video/quicktime video/mpeg
             video/x-flv video/x-ms-wmv video/x-ms-asf video/3gpp video/3gpp2 video/ogg
             audio/mpeg audio/x-wav)
    string(FIND "${types}" "=${type};" at_start)
    string(FIND "${types}" ";${type};" inside)
    if(at_start EQUAL -1 AND inside EQUAL -1)
        message(FATAL_ERROR "${entry} does not name ${type}")
    endif()
endforeach()
message(STATUS "${entry} is valid")
