# SPDX-License-Identifier: MIT
# Builds the Debian package of BUILD_DIR with cpack into WORK_DIR, checks the
# files that dpkg-deb lists (the library in LIBDIR, the copyright file with the
# licence, the changelog, and with WITH_MAN_PAGES the tools' manual pages),
# runs LINTIAN on it when given (any error fails) and, when WITH_TOOL, runs
# the packaged merrow-ls on SAMPLE_ROOT.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK_DIR}, found: ${debs}")
endif()

run(${DPKG_DEB} -f ${debs} Package Version Architecture Depends)
if(NOT run_output MATCHES "Package: libmerrow\nVersion: ${VERSION}\n")
  message(FATAL_ERROR "unexpected control fields:\n${run_output}")
endif()
message(STATUS "control fields:\n${run_output}")

run(${DPKG_DEB} -c ${debs})
set(listing "${run_output}")
string(REPLACE "." "\\." lib "./usr/${LIBDIR}/")
foreach(expected IN ITEMS
    "${lib}libmerrow\\.so\\.${VERSION}\n"
    "${lib}libmerrow\\.so\\.0 -> libmerrow\\.so\\.${VERSION}\n"
    "${lib}libmerrow\\.so -> libmerrow\\.so\\.0\n"
    "${lib}cmake/merrow/merrowConfig\\.cmake\n"
    "${lib}cmake/merrow/merrowConfigVersion\\.cmake\n"
    "${lib}cmake/merrow/merrowTargets\\.cmake\n"
    "${lib}pkgconfig/merrow\\.pc\n"
    "\\./usr/include/iio/merrow\\.hpp\n"
    "\\./usr/include/iio/Channel\\.hpp\n"
    "\\./usr/include/iio/Discovery\\.hpp\n"
    "\\./usr/share/doc/libmerrow/copyright\n"
    "\\./usr/share/doc/libmerrow/changelog\\.gz\n")
  if(NOT listing MATCHES "${expected}")
    message(FATAL_ERROR "the package lacks ${expected}:\n${listing}")
  endif()
endforeach()

run(${DPKG_DEB} -x ${debs} ${WORK_DIR}/root)
file(READ ${WORK_DIR}/root/usr/share/doc/libmerrow/copyright copyright)
if(NOT copyright MATCHES "\nLicense: Expat\n Permission is hereby granted, free of charge,"
   OR NOT copyright MATCHES "\nCopyright: [^\n]*The libmerrow developers\n")
  message(FATAL_ERROR "the copyright file lacks the licence:\n${copyright}")
endif()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error ${debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian:\n${out}")
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian finds errors in the package (${rc}):\n${out}\n${err}")
  endif()
endif()

if(NOT WITH_TOOL)
  message(STATUS "package ${debs}: ok (built without merrow-ls)")
  return()
endif()
if(NOT listing MATCHES "\\./usr/bin/merrow-ls\n")
  message(FATAL_ERROR "the package lacks usr/bin/merrow-ls:\n${listing}")
endif()

if(WITH_MAN_PAGES AND NOT listing MATCHES "\\./usr/share/man/man1/merrow-ls\\.1\\.gz\n")
  message(FATAL_ERROR "the package lacks the manual page of merrow-ls:\n${listing}")
endif()

# The packaged files work together: merrow-ls from the unpacked package finds
# the packaged library by its relative run path.
unset(ENV{LD_LIBRARY_PATH})
run(${WORK_DIR}/root/usr/bin/merrow-ls --root ${SAMPLE_ROOT})
if(NOT run_output MATCHES "^device 0: ad7124-4\n")
  message(FATAL_ERROR "the packaged merrow-ls printed:\n${run_output}")
endif()
message(STATUS "package ${debs}: ok")
