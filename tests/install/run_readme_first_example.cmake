# SPDX-License-Identifier: MIT
# Builds the README's first example against the library of this build, runs
# it on the sample tree in place of /sys and compares what it prints with
# EXPECTED. Variables: README, INCLUDE_DIR, LIBRARY, CXX, SAMPLE_ROOT,
# EXPECTED, WORK_DIR.
cmake_minimum_required(VERSION 3.25)

file(READ ${README} text)
string(FIND "${text}" "\n## A first example\n" section)
if(section EQUAL -1)
  message(FATAL_ERROR "README has no section 'A first example'")
endif()
string(SUBSTRING "${text}" ${section} -1 text)
string(FIND "${text}" "\n```cpp\n" open)
math(EXPR open "${open} + 8")
string(SUBSTRING "${text}" ${open} -1 text)
string(FIND "${text}" "\n```" close)
math(EXPR close "${close} + 1")
string(SUBSTRING "${text}" 0 ${close} code)
string(REPLACE "\"/sys\"" "\"${SAMPLE_ROOT}\"" code "${code}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/first.cpp "${code}")
get_filename_component(library_dir ${LIBRARY} DIRECTORY)
execute_process(
  COMMAND ${CXX} -std=c++17 -I${INCLUDE_DIR} ${WORK_DIR}/first.cpp ${LIBRARY}
    -Wl,-rpath,${library_dir} -o ${WORK_DIR}/first
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first example does not build:\n${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/first RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL EXPECTED)
  message(FATAL_ERROR "the first example on the sample tree exited ${rc}, printed:\n${out}${err}\nexpected:\n${EXPECTED}")
endif()
