# SPDX-License-Identifier: MIT
# Builds the Debian package of BUILD_DIR with cpack into WORK_DIR, checks the
# files that dpkg-deb lists and, when WITH_TOOL, runs the packaged merrow-ls
# on SAMPLE_ROOT.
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
set(lib "\\./usr/lib/([a-z0-9_-]+/)?")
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
    "\\./usr/include/iio/Discovery\\.hpp\n")
  if(NOT listing MATCHES "${expected}")
    message(FATAL_ERROR "the package lacks ${expected}:\n${listing}")
  endif()
endforeach()

if(NOT WITH_TOOL)
  message(STATUS "package ${debs}: ok (built without merrow-ls)")
  return()
endif()
if(NOT listing MATCHES "\\./usr/bin/merrow-ls\n")
  message(FATAL_ERROR "the package lacks usr/bin/merrow-ls:\n${listing}")
endif()

# The packaged files work together: merrow-ls from the unpacked package finds
# the packaged library by its relative run path.
run(${DPKG_DEB} -x ${debs} ${WORK_DIR}/root)
unset(ENV{LD_LIBRARY_PATH})
run(${WORK_DIR}/root/usr/bin/merrow-ls --root ${SAMPLE_ROOT})
if(NOT run_output MATCHES "^device 0: ad7124-4\n")
  message(FATAL_ERROR "the packaged merrow-ls printed:\n${run_output}")
endif()
message(STATUS "package ${debs}: ok")
