# The build label and the source revision that the library reports.

string(MAKE_C_IDENTIFIER "${PROJECT_NAME}_${PROJECT_VERSION}" default_label)
set(ZQ_BUILD_LABEL "" CACHE STRING "Names the build: letters, digits and underscores (default: ${default_label})")
set(ZQ_REVISION "" CACHE STRING "The source revision, 40 hexadecimal digits (default: from git, else zeros)")
find_package(Git QUIET)

# zq_add_build_identity(<target> <source>): lets that one source include "BuildIdentity.h", which every build updates.
function(zq_add_build_identity target source)
    set(label ${default_label})
    if(NOT ZQ_BUILD_LABEL STREQUAL "")
        set(label ${ZQ_BUILD_LABEL})
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
    set(write ${CMAKE_COMMAND} -DLABEL=${label} -DREVISION=${ZQ_REVISION} -DGIT=${GIT_EXECUTABLE}
        -DSOURCE=${PROJECT_SOURCE_DIR} -DHEADER=${folder}/BuildIdentity.h
        -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteBuildIdentity.cmake)

    # Once now as well, to refuse a bad value early, and for tools that read the sources without building them.
    execute_process(COMMAND ${write} COMMAND_ERROR_IS_FATAL ANY)
    add_custom_target(${target}_identity COMMAND ${write} BYPRODUCTS ${folder}/BuildIdentity.h
        COMMENT "Checking the source revision" VERBATIM)
    add_dependencies(${target} ${target}_identity)
    set_source_files_properties(${source} PROPERTIES INCLUDE_DIRECTORIES ${folder})
endfunction()
