# A script, run by Version.cmake. It leaves HEADER untouched while LABEL and the revision are what it holds.
cmake_minimum_required(VERSION 3.25)

# Sources that were copied into another project's checkout must not report that project's revision.
if(REVISION STREQUAL "" AND GIT AND EXISTS ${SOURCE}/.git)
    execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --verify --quiet HEAD
        OUTPUT_VARIABLE REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(REVISION STREQUAL "")
    string(REPEAT 0 40 REVISION)
endif()

string(REPEAT "[0-9a-fA-F]" 40 forty_digits)
if(NOT REVISION MATCHES "^${forty_digits}$")
    message(FATAL_ERROR "ZQ_REVISION must be 40 hexadecimal digits, not \"${REVISION}\"")
endif()
if(NOT LABEL MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "ZQ_BUILD_LABEL must be one word of letters, digits and underscores, not \"${LABEL}\"")
endif()

file(CONFIGURE OUTPUT ${HEADER} CONTENT [[
#pragma once

#define ZQ_BUILD_LABEL "@LABEL@"
#define ZQ_REVISION "@REVISION@"
]] @ONLY)
