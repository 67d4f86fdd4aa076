# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks the manual page there: it is
# installed under share/man/man1, formats without warnings, and covers the command line.
include(${CMAKE_CURRENT_LIST_DIR}/InstallBuild.cmake)
set(prefix ${BUILD}/manpage-check)
install_build(${BUILD} ${prefix})
set(page ${prefix}/share/man/man1/clipvane.1.gz)
if(NOT EXISTS ${page})
    message(FATAL_ERROR "the manual page is not installed at ${page}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80
                        man --warnings -l ${page}
                RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man reports: ${warnings}")
endif()
foreach(expected "--convert" "--list-profiles" "--files-from" "--jobs" "EXIT STATUS" "130")
    string(FIND "${text}" "${expected}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "the manual page does not mention ${expected}")
    endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
