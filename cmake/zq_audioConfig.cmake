# find_package(zq_audio) gives the target zq_audio::zq_audio.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/zq_audioTargets.cmake)
