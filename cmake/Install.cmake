# `cmake --install`: the libraries, their headers, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# The headers are included from the root of the tree, so the tree gets a folder of its own.
set(header_folder ${CMAKE_INSTALL_INCLUDEDIR}/zq_audio)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/zq_audio)

get_property(libraries GLOBAL PROPERTY ZQ_LIBRARIES)
set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${libraries} EXPORT zq_audio INCLUDES DESTINATION ${header_folder})
install(DIRECTORY audio common platform speechsrc DESTINATION ${header_folder}
    FILES_MATCHING PATTERN *.h PATTERN *.inl)

install(EXPORT zq_audio NAMESPACE zq_audio:: FILE zq_audioTargets.cmake DESTINATION ${package_folder})
write_basic_package_version_file(zq_audioConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/zq_audioConfig.cmake ${PROJECT_BINARY_DIR}/zq_audioConfigVersion.cmake
    DESTINATION ${package_folder})

# Relative to the file itself, so that the prefix can still be chosen at install time.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR}/zq_audio)
configure_file(cmake/zq_audio.pc.in zq_audio.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zq_audio.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
