# SPDX-License-Identifier: GPL-3.0-or-later
# install_build(BUILD PREFIX): installs the build tree at BUILD into PREFIX, emptied first,
# so that a check finds each file where an install puts it.
function(install_build build prefix)
    file(REMOVE_RECURSE ${prefix})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${prefix}
                    RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install ${build} into ${prefix} failed (${status})")
    endif()
endfunction()
