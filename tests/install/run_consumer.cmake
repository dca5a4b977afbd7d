# SPDX-License-Identifier: MIT
# Builds and runs the outside consumer against libmerrow in one of three ways:
#   MODE=find_package  install BUILD_DIR into a staging prefix, then find_package
#   MODE=pkg-config    install into a staging prefix, then compile with pkg-config's flags
#   MODE=subdirectory  add_subdirectory() the source tree into a tiny project
# Other variables: SOURCE_DIR, BUILD_DIR, WORK_DIR, CXX, SAMPLE_ROOT, PKG_CONFIG.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)

function(check_consumer_output program)
  run(${program} ${SAMPLE_ROOT})
  file(READ ${SOURCE_DIR}/tests/install/expected-output.txt expected)
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "consumer printed:\n${run_output}\nexpected:\n${expected}")
  endif()
endfunction()

set(consumer_src ${SOURCE_DIR}/tests/install/consumer)
file(REMOVE_RECURSE ${WORK_DIR})
set(stage ${WORK_DIR}/stage)

if(MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/superproject -B ${WORK_DIR}/build
      -DMERROW_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_CXX_COMPILER=${CXX})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
  check_consumer_output(${WORK_DIR}/build/consumer)
  return()
endif()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage})
foreach(header IN ITEMS merrow.hpp Channel.hpp Device.hpp Discovery.hpp Export.hpp InfoIOException.hpp
                        InfoReader.hpp InfoWriter.hpp SysfsDir.hpp Utils.hpp
                        Buffer.hpp Capture.hpp ScanElement.hpp ScanLayout.hpp ScanType.hpp)
  if(NOT EXISTS ${stage}/include/iio/${header})
    message(FATAL_ERROR "not installed: include/iio/${header}")
  endif()
endforeach()
file(GLOB_RECURSE internal_headers ${stage}/include/*/*/*.hpp)
if(internal_headers)
  message(FATAL_ERROR "internal headers installed: ${internal_headers}")
endif()

if(MODE STREQUAL "find_package")
  run(${CMAKE_COMMAND} -S ${consumer_src} -B ${WORK_DIR}/build
      -DCMAKE_PREFIX_PATH=${stage} -DCMAKE_CXX_COMPILER=${CXX}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  if(NOT run_output MATCHES "merrow 0\\.1\\.[0-9]+ from ${stage}/")
    message(FATAL_ERROR "merrow was not taken from the staging prefix:\n${run_output}")
  endif()
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
  check_consumer_output(${WORK_DIR}/build/consumer)
elseif(MODE STREQUAL "pkg-config")
  file(GLOB_RECURSE pc_files ${stage}/*/merrow.pc)
  list(LENGTH pc_files count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one merrow.pc below ${stage}, found: ${pc_files}")
  endif()
  get_filename_component(pc_dir ${pc_files} DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  run(${PKG_CONFIG} --print-errors --cflags merrow)
  separate_arguments(cflags UNIX_COMMAND "${run_output}")
  run(${PKG_CONFIG} --print-errors --libs merrow)
  separate_arguments(libs UNIX_COMMAND "${run_output}")
  run(${PKG_CONFIG} --variable=libdir merrow)
  string(STRIP "${run_output}" libdir)
  run(${PKG_CONFIG} --modversion merrow)
  if(NOT run_output MATCHES "^0\\.1\\.[0-9]+")
    message(FATAL_ERROR "unexpected version from merrow.pc: ${run_output}")
  endif()
  run(${CXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror ${cflags} ${consumer_src}/consumer.cpp ${libs}
      -o ${WORK_DIR}/consumer)
  set(ENV{LD_LIBRARY_PATH} ${libdir})
  check_consumer_output(${WORK_DIR}/consumer)
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
message(STATUS "consumer through ${MODE}: ok")
