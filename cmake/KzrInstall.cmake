# Install: the shared library, the header, a pkg-config file and a CMake
# package (find_package(kzr), target kzr::kzr). Both package files locate the
# prefix from where they lie, so an installed tree can be moved whole.
include(CMakePackageConfigHelpers)

set(KZR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kzr)
install(TARGETS kzr EXPORT kzrTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/kzr.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config: the prefix relative to the .pc file's directory.
file(RELATIVE_PATH KZR_PC_TO_PREFIX
     /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KZR_PC_TO_PREFIX "${KZR_PC_TO_PREFIX}")
configure_file(cmake/kzr.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kzr.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kzr.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT kzrTargets NAMESPACE kzr:: DESTINATION ${KZR_CMAKE_DIR})
configure_package_config_file(cmake/kzrConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kzrConfig.cmake
  INSTALL_DESTINATION ${KZR_CMAKE_DIR})
# The version file also refuses a package of the other word size.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kzrConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kzrConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/kzrConfigVersion.cmake
        DESTINATION ${KZR_CMAKE_DIR})
