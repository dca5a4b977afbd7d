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

# The two files go into the package only, not into a `cmake --install`: CPack
# runs this script with DESTDIR set to its staging directory, which
# file(INSTALL) puts before the absolute destination.
file(WRITE ${merrow_debian_dir}/install-docs.cmake
"file(INSTALL \"${merrow_debian_dir}/copyright\" \"${merrow_debian_dir}/changelog.gz\"
  DESTINATION \"${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}\"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")
set(CPACK_INSTALL_SCRIPTS ${merrow_debian_dir}/install-docs.cmake)

# The loader's cache is refreshed by dpkg's trigger; the shlibs file tells
# packages built against the library which version they need.
file(WRITE ${merrow_debian_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${merrow_debian_dir}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(MERROW_READELF readelf)
if(MERROW_READELF)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()

# The Python module, when built, ties the package to the interpreter's minor
# version. Whether it is built is known only at the end of the configuration,
# so the dependency is written then, into a file that cpack reads.
set(CPACK_PROJECT_CONFIG_FILE ${merrow_debian_dir}/cpack-project.cmake)
function(merrow_debian_late_depends)
  set(depends "")
  if(TARGET merrow_python AND Python3_EXECUTABLE)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} -c "import sys; v = sys.version_info; print(f'python3 (>= {v[0]}.{v[1]}~), python3 (<< {v[0]}.{v[1] + 1})')"
      OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${Python3_EXECUTABLE} could not tell its version for the Debian package")
    endif()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/debian/cpack-project.cmake
"# Written at the end of the configuration: dependencies known only then.
set(merrow_late_depends \"${depends}\")
if(merrow_late_depends AND CPACK_DEBIAN_PACKAGE_DEPENDS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS \", \${merrow_late_depends}\")
elseif(merrow_late_depends)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${merrow_late_depends}\")
endif()
")
endfunction()
cmake_language(DEFER CALL merrow_debian_late_depends)
