# SPDX-License-Identifier: MIT
# Installation, the CMake package, the pkg-config file, the Debian package and
# the API documentation. Everything is derived from the version in project().

include(CMakePackageConfigHelpers)

option(MERROW_INSTALL "Generate the install rules of libmerrow" ${PROJECT_IS_TOP_LEVEL})

set(MERROW_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/merrow
  CACHE STRING "Where the CMake package files of merrow are installed")

if(MERROW_INSTALL)
  install(TARGETS merrow EXPORT merrowTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/iio
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
    FILES_MATCHING PATTERN "*.hpp")

  # find_package(merrow 0.1 CONFIG) -> merrow::merrow
  install(EXPORT merrowTargets
    NAMESPACE merrow::
    FILE merrowTargets.cmake
    DESTINATION ${MERROW_INSTALL_CMAKEDIR} COMPONENT development)
  configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/merrowConfig.cmake.in
    ${PROJECT_BINARY_DIR}/merrowConfig.cmake
    INSTALL_DESTINATION ${MERROW_INSTALL_CMAKEDIR})
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/merrowConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
  install(FILES
    ${PROJECT_BINARY_DIR}/merrowConfig.cmake
    ${PROJECT_BINARY_DIR}/merrowConfigVersion.cmake
    DESTINATION ${MERROW_INSTALL_CMAKEDIR} COMPONENT development)

  # merrow.pc finds its prefix relative to its own directory, so that a staged
  # or relocated installation works as well as one in the configured prefix.
  set(MERROW_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH MERROW_PC_PREFIX_FROM_PCDIR
    ${CMAKE_INSTALL_PREFIX}/${MERROW_PC_DIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" MERROW_PC_PREFIX_FROM_PCDIR "${MERROW_PC_PREFIX_FROM_PCDIR}")
  foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
      set(MERROW_PC_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
      set(MERROW_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/merrow.pc.in ${PROJECT_BINARY_DIR}/merrow.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/merrow.pc
    DESTINATION ${MERROW_PC_DIR} COMPONENT development)

  # cpack -G DEB: one package with the library, its headers, the CMake and
  # pkg-config files and the merrow-ls tool.
  if(PROJECT_IS_TOP_LEVEL)
    set(CPACK_PACKAGE_NAME libmerrow)
    set(CPACK_PACKAGE_VENDOR "libmerrow developers")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_INSTALL_DIRECTORY merrow)
    set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "libmerrow finds the IIO devices and triggers below a sysfs root, groups\ntheir attribute files into channels and reads and writes them as numbers\nor strings. The package holds the shared library, its C++17 headers, the\nCMake and pkg-config files, and the merrow-ls listing tool.")
    set(CPACK_STRIP_FILES ON)
    # Exact dependencies need dpkg-shlibdeps (dpkg-dev) and file.
    find_program(MERROW_DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(MERROW_FILE_PROGRAM file)
    if(MERROW_DPKG_SHLIBDEPS AND MERROW_FILE_PROGRAM)
      set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/MerrowDebian.cmake)
    include(CPack)
  endif()
endif()

if(PROJECT_IS_TOP_LEVEL AND EXISTS ${PROJECT_SOURCE_DIR}/docs/CMakeLists.txt)
  add_subdirectory(${PROJECT_SOURCE_DIR}/docs ${PROJECT_BINARY_DIR}/docs)
endif()
