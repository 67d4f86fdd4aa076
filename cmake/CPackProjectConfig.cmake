# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack when it makes the packages. For the Debian packages it derives Depends with
# dpkg-shlibdeps from the executables that run on the user's machine: for clipvane-cli the
# command, the command-line program and the ffmpeg it carries and writes out for each run,
# for clipvane the window program (which carries the same ffmpeg, whose libraries come with
# clipvane-cli).
if(CPACK_GENERATOR STREQUAL "DEB")
    include(${CPACK_CLIPVANE_FILES})
    find_program(CLIPVANE_SHLIBDEPS dpkg-shlibdeps)
    if(NOT CLIPVANE_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps was not found (Debian: apt-get install dpkg-dev).")
    endif()

    # clipvane_shlibdeps(VARIABLE EXECUTABLE...): the shlibs:Depends of the executables.
    function(clipvane_shlibdeps variable)
        # dpkg-shlibdeps looks for a debian/control file in the folder it runs in.
        set(work ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
        file(MAKE_DIRECTORY ${work}/debian)
        file(TOUCH ${work}/debian/control)
        set(arguments)
        foreach(executable IN LISTS ARGN)
            list(APPEND arguments -e${executable})
        endforeach()
        execute_process(
            COMMAND ${CLIPVANE_SHLIBDEPS} -O --warnings=0 ${arguments}
            WORKING_DIRECTORY ${work}
            OUTPUT_VARIABLE shlibdeps
            ERROR_VARIABLE shlibdeps_error
            RESULT_VARIABLE shlibdeps_status)
        if(NOT shlibdeps_status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
            message(FATAL_ERROR "dpkg-shlibdeps failed on ${ARGN}:\n${shlibdeps_error}")
        endif()
        set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endfunction()

    clipvane_shlibdeps(cli_depends ${CLIPVANE_PACKAGE_COMMAND} ${CPACK_CLIPVANE_FFMPEG})
    set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${cli_depends}, ${CPACK_CLIPVANE_CLI_RUNTIME_DEPENDS}")
    clipvane_shlibdeps(gui_depends ${CLIPVANE_PACKAGE_WINDOW})
    set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "${gui_depends}, ${CPACK_CLIPVANE_GUI_RUNTIME_DEPENDS}")
    message(STATUS "clipvane-cli Depends: ${CPACK_DEBIAN_CLI_PACKAGE_DEPENDS}")
    message(STATUS "clipvane Depends: ${CPACK_DEBIAN_GUI_PACKAGE_DEPENDS}")
endif()
