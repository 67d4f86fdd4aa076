# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack when it makes a package. For the Debian package it derives Depends with
# dpkg-shlibdeps from both executables that run on the user's machine: the program, and
# the ffmpeg it carries and writes out for each run.
if(CPACK_GENERATOR STREQUAL "DEB")
    include(${CPACK_CLIPVANE_FILES})
    find_program(CLIPVANE_SHLIBDEPS dpkg-shlibdeps)
    if(NOT CLIPVANE_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps was not found (Debian: apt-get install dpkg-dev).")
    endif()
    # dpkg-shlibdeps looks for a debian/control file in the folder it runs in.
    set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
    file(MAKE_DIRECTORY ${work}/debian)
    file(TOUCH ${work}/debian/control)
    execute_process(
        COMMAND ${CLIPVANE_SHLIBDEPS} -O --warnings=0
                -e${CLIPVANE_PACKAGE_PROGRAM} -e${CPACK_CLIPVANE_FFMPEG}
        WORKING_DIRECTORY ${work}
        OUTPUT_VARIABLE shlibdeps
        ERROR_VARIABLE shlibdeps_error
        RESULT_VARIABLE shlibdeps_status)
    if(NOT shlibdeps_status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps failed on ${CLIPVANE_PACKAGE_PROGRAM} and "
                            "${CPACK_CLIPVANE_FFMPEG}:\n${shlibdeps_error}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_CLIPVANE_RUNTIME_DEPENDS}")
    message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
