# SPDX-License-Identifier: MIT
# Compiles (syntax and types only) every ```cpp block of README that includes
# a public header, so that the examples in the README keep matching the API.
# Variables: README, INCLUDE_DIR, CXX, WORK_DIR.
cmake_minimum_required(VERSION 3.25)

file(READ ${README} text)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# Walk by positions rather than lists: C++ is full of semicolons.
set(count 0)
while(TRUE)
  string(FIND "${text}" "\n```cpp\n" open)
  if(open EQUAL -1)
    break()
  endif()
  math(EXPR open "${open} + 8")
  string(SUBSTRING "${text}" ${open} -1 text)
  string(FIND "${text}" "\n```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "unterminated ```cpp block in ${README}")
  endif()
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${text}" 0 ${close} code)
  string(SUBSTRING "${text}" ${close} -1 text)
  if(NOT code MATCHES "#include <iio/")
    continue() # a fragment, not a program
  endif()
  math(EXPR count "${count} + 1")
  set(source ${WORK_DIR}/snippet${count}.cpp)
  file(WRITE ${source} "${code}")
  execute_process(
    COMMAND ${CXX} -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I${INCLUDE_DIR} ${source}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "README code block ${count} (${source}) does not compile:\n${err}")
  endif()
endwhile()
if(count EQUAL 0)
  message(FATAL_ERROR "no ```cpp block found in ${README}")
endif()
message(STATUS "${count} README code blocks compile")
