# How every library and program of the project is compiled.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

function(zq_enable_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Woverloaded-virtual
        $<$<BOOL:${ZQ_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# zq_add_library(<target> [<folder>...]): a shared library of all sources below the folders (default: this one).
function(zq_add_library target)
    set(folders ${ARGN})
    if(NOT folders)
        set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    list(TRANSFORM folders APPEND /*.cpp OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})

    add_library(${target} SHARED ${sources})
    target_compile_features(${target} PUBLIC cxx_std_17)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64)
    target_compile_options(${target} PRIVATE
        -fno-exceptions -fno-plt -fno-semantic-interposition -Wconversion -Wno-sign-conversion
        # Our operator new returns null, so the compiler must not assume that it never does.
        $<$<CXX_COMPILER_ID:GNU>:-fcheck-new>
        # At -O2, GCC otherwise vectorises only loops whose length it knows, and a chunk's is not known.
        $<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic>
        $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>)
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} VISIBILITY_INLINES_HIDDEN ON)
    set_property(GLOBAL APPEND PROPERTY ZQ_LIBRARIES ${target})
    zq_enable_warnings(${target})
endfunction()
