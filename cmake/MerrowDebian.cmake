# SPDX-License-Identifier: MIT
# What a Debian package needs beyond the installed files, for cpack -G DEB:
# the copyright file with the licence, a Debian changelog, the shlibs file and
# the ldconfig trigger. Included by MerrowInstall.cmake before CPack.

set(MERROW_PACKAGE_CONTACT "libmerrow developers <libmerrow@packages.invalid>" CACHE STRING
  "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${MERROW_PACKAGE_CONTACT}")

set(merrow_debian_dir ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${merrow_debian_dir})

# usr/share/doc/<package>/copyright in the machine-readable format, with the
# licence text of LICENSE (MIT, which Debian calls Expat).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE merrow_licence_lines)
set(merrow_copyright "")
set(merrow_licence_text "")
set(merrow_after_copyright FALSE)
foreach(line IN LISTS merrow_licence_lines)
  if(line MATCHES "^Copyright (\\([cC]\\) )?(.*)$")
    set(merrow_copyright "${CMAKE_MATCH_2}")
    set(merrow_after_copyright TRUE)
  elseif(merrow_after_copyright)
    if(line STREQUAL "")
      string(APPEND merrow_licence_text "\n .")
    else()
      string(APPEND merrow_licence_text "\n ${line}")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^\n \\." "" merrow_licence_text "${merrow_licence_text}")
if(merrow_copyright STREQUAL "" OR merrow_licence_text STREQUAL "")
  message(FATAL_ERROR "LICENSE has no copyright line and licence text to put in the Debian copyright file")
endif()
file(WRITE ${merrow_debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: libmerrow

Files: *
Copyright: ${merrow_copyright}
License: Expat${merrow_licence_text}
")

# A native package's changelog, in Debian's format, pointing to CHANGELOG.md.
# Its date is SOURCE_DATE_EPOCH's when set, so that a rebuild is identical.
string(TIMESTAMP merrow_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${merrow_debian_dir}/changelog
"libmerrow (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}. The changes of each version are listed in
    CHANGELOG.md in the source.

 -- ${MERROW_PACKAGE_CONTACT}  ${merrow_changelog_date}
")
find_program(MERROW_GZIP gzip)
if(MERROW_GZIP)
  execute_process(COMMAND ${MERROW_GZIP} -9nf ${merrow_debian_dir}/changelog RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${merrow_debian_dir}/changelog")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT ${merrow_debian_dir}/changelog.gz PATHS ${merrow_debian_dir}/changelog
    FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
endif()

# The two files go into each package only, not into a `cmake --install`:
# cpack installs every component by name, which takes in the files that are
# excluded from a full installation.
foreach(merrow_doc_package IN ITEMS libmerrow python3-merrow)
  if(merrow_doc_package STREQUAL "python3-merrow")
    set(merrow_doc_component python)
  else()
    set(merrow_doc_component runtime)
  endif()
  install(FILES ${merrow_debian_dir}/copyright ${merrow_debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${merrow_doc_package}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT ${merrow_doc_component} EXCLUDE_FROM_ALL)
endforeach()

# The loader's cache is refreshed by dpkg's trigger; the shlibs file tells
# packages built against the library which version they need.
file(WRITE ${merrow_debian_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${merrow_debian_dir}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack makes the shlibs file with readelf and file (binutils, file); without
# them the package is built without it.
find_program(MERROW_READELF readelf)
find_program(MERROW_FILE_PROGRAM file)
if(MERROW_READELF AND MERROW_FILE_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()

# The Python module, when built, is a package of its own (python3-merrow);
# whether it is built, and which install components exist, is known only at
# the end of the configuration, so the package settings are written then, into
# a file that cpack reads.
include(${CMAKE_CURRENT_LIST_DIR}/MerrowPythonPackage.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${merrow_debian_dir}/cpack-project.cmake)
function(merrow_debian_late_config)
  merrow_python_package_config(config)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/cpack-project.cmake
    "# Written at the end of the configuration: the packages and their components.\n${config}")
endfunction()
cmake_language(DEFER CALL merrow_debian_late_config)
