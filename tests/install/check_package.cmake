# SPDX-License-Identifier: MIT
# Builds the Debian package of BUILD_DIR with cpack into WORK_DIR, checks the
# files that dpkg-deb lists (the library in LIBDIR, the copyright file with the
# licence, the changelog, and with WITH_MAN_PAGES the tools' manual pages),
# runs LINTIAN on it when given (any error fails) and, when WITH_TOOL, runs
# the packaged merrow-ls on SAMPLE_ROOT. With PYTHON (the interpreter of the
# module) the Python module is a second package, python3-merrow, checked the
# same way and imported from the unpacked packages.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB all_debs ${WORK_DIR}/*.deb)
file(GLOB debs ${WORK_DIR}/libmerrow_*.deb)
file(GLOB python_debs ${WORK_DIR}/python3-merrow_*.deb)
list(LENGTH all_debs count)
if(PYTHON)
  set(expected_count 2)
else()
  set(expected_count 1)
endif()
if(NOT count EQUAL expected_count OR NOT debs OR (PYTHON AND NOT python_debs))
  message(FATAL_ERROR "expected ${expected_count} packages (libmerrow, and python3-merrow when the module is built) in ${WORK_DIR}, found: ${all_debs}")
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

if(PYTHON)
  if(listing MATCHES "python3")
    message(FATAL_ERROR "the library's package holds Python files:\n${listing}")
  endif()
  run(${DPKG_DEB} -f ${python_debs} Package Version Section Depends)
  if(NOT run_output MATCHES "Package: python3-merrow\nVersion: ${VERSION}\nSection: python\n"
     OR NOT run_output MATCHES "Depends: libmerrow \\(= ${VERSION}\\), python3 \\(>= 3\\.[0-9]+~\\), python3 \\(<< 3\\.[0-9]+\\)"
     OR NOT run_output MATCHES "libc6")
    message(FATAL_ERROR "unexpected control fields of python3-merrow:\n${run_output}")
  endif()
  run(${DPKG_DEB} -c ${python_debs})
  set(module "\\./usr/lib/python3/dist-packages/merrow/")
  foreach(expected IN ITEMS "${module}__init__\\.py\n" "${module}_merrow\\.cpython-[^\n]*\\.so\n"
      "${module}_merrow\\.pyi\n" "${module}py\\.typed\n" "\\./usr/share/doc/python3-merrow/copyright\n")
    if(NOT run_output MATCHES "${expected}")
      message(FATAL_ERROR "python3-merrow lacks ${expected}:\n${run_output}")
    endif()
  endforeach()
  run(${DPKG_DEB} -x ${python_debs} ${WORK_DIR}/root)
endif()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error ${debs} ${python_debs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian:\n${out}")
  if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian finds errors in the package (${rc}):\n${out}\n${err}")
  endif()
endif()

if(PYTHON)
  # The packaged module with the packaged library, and nothing of the build.
  set(ENV{PYTHONPATH} ${WORK_DIR}/root/usr/lib/python3/dist-packages)
  set(ENV{LD_LIBRARY_PATH} ${WORK_DIR}/root/usr/${LIBDIR})
  file(WRITE ${WORK_DIR}/import.py [[
import merrow
import sys
print(merrow.__file__)
print([line.split()[-1] for line in open("/proc/self/maps") if "libmerrow.so" in line][0])
print(merrow.find_by_name("ad7124-4", root=sys.argv[1]).channel("voltage").get_int(0, "raw"))
]])
  run(${PYTHON} ${WORK_DIR}/import.py ${SAMPLE_ROOT})
  unset(ENV{PYTHONPATH})
  set(root ${WORK_DIR}/root)
  if(NOT run_output MATCHES "^${root}/usr/lib/python3/dist-packages/merrow/__init__\\.py\n${root}/usr/${LIBDIR}/libmerrow\\.so\\.${VERSION}\n8388608\n$")
    message(FATAL_ERROR "the packaged module printed:\n${run_output}")
  endif()
  message(STATUS "package ${python_debs}: ok")
endif()

if(NOT WITH_TOOL)
  message(STATUS "package ${debs}: ok (built without merrow-ls)")
  return()
endif()
foreach(tool IN ITEMS merrow-ls merrow-attr merrow-capture)
  if(NOT listing MATCHES "\\./usr/bin/${tool}\n")
    message(FATAL_ERROR "the package lacks usr/bin/${tool}:\n${listing}")
  endif()
  if(WITH_MAN_PAGES AND NOT listing MATCHES "\\./usr/share/man/man1/${tool}\\.1\\.gz\n")
    message(FATAL_ERROR "the package lacks the manual page of ${tool}:\n${listing}")
  endif()
  if(NOT listing MATCHES "\\./usr/share/bash-completion/completions/${tool}\n")
    message(FATAL_ERROR "the package lacks the bash completion of ${tool}:\n${listing}")
  endif()
endforeach()

# The packaged files work together: merrow-ls from the unpacked package finds
# the packaged library by its relative run path.
unset(ENV{LD_LIBRARY_PATH})
run(${WORK_DIR}/root/usr/bin/merrow-ls --root ${SAMPLE_ROOT})
if(NOT run_output MATCHES "^device 0: ad7124-4\n")
  message(FATAL_ERROR "the packaged merrow-ls printed:\n${run_output}")
endif()
run(${WORK_DIR}/root/usr/bin/merrow-attr --root ${SAMPLE_ROOT} ad7124-4 voltage0 raw)
if(NOT run_output STREQUAL "8388608\n")
  message(FATAL_ERROR "the packaged merrow-attr printed:\n${run_output}")
endif()
message(STATUS "package ${debs}: ok")
