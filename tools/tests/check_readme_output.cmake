# SPDX-License-Identifier: MIT
# Fails unless every sample output in README is what the tool prints now.
#
# A sample is a plain ``` block whose first line is "$ TOOL ARGS...", with TOOL
# one of the tools given; the lines after it are what the command prints
# (standard output and error together). A last line "..." shortens the sample:
# the lines before it must then begin the output. A sample whose first output
# line is "TOOL: ..." shows an error and expects exit status 1; any other
# expects 0. The commands run one after the other in WORK_DIR, on a fresh copy
# of the sample tree at examples/sysfs, so a sample that writes is seen by the
# samples after it and the source tree stays untouched.
#
# Variables: README, SOURCE_DIR, WORK_DIR, TOOLS (a list of NAME=PATH; each
# NAME must have at least one sample).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/examples)
file(COPY ${SOURCE_DIR}/examples/sysfs DESTINATION ${WORK_DIR}/examples)

set(names)
foreach(entry IN LISTS TOOLS)
  string(FIND "${entry}" "=" equals)
  string(SUBSTRING "${entry}" 0 ${equals} name)
  math(EXPR equals "${equals} + 1")
  string(SUBSTRING "${entry}" ${equals} -1 path)
  set(tool_${name} ${path})
  set(samples_${name} 0)
  list(APPEND names ${name})
endforeach()

file(READ ${README} text)
# Walk by positions rather than lists: outputs may hold semicolons.
while(TRUE)
  string(FIND "${text}" "\n```\n$ " open)
  if(open EQUAL -1)
    break()
  endif()
  math(EXPR open "${open} + 7")
  string(SUBSTRING "${text}" ${open} -1 text)
  string(FIND "${text}" "\n```\n" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "unterminated ``` block in ${README}")
  endif()
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${text}" 0 ${close} block)
  string(SUBSTRING "${text}" ${close} -1 text)

  string(FIND "${block}" "\n" end_of_command)
  string(SUBSTRING "${block}" 0 ${end_of_command} command_line)
  math(EXPR end_of_command "${end_of_command} + 1")
  string(SUBSTRING "${block}" ${end_of_command} -1 expected)
  separate_arguments(command UNIX_COMMAND "${command_line}")
  list(POP_FRONT command name)
  if(NOT DEFINED tool_${name})
    continue() # a command of another program
  endif()
  math(EXPR samples_${name} "${samples_${name}} + 1")

  execute_process(COMMAND ${tool_${name}} ${command} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(expected_rc 0)
  string(FIND "${expected}" "${name}: " error_at)
  if(error_at EQUAL 0)
    set(expected_rc 1)
  endif()
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "README: `${command_line}` exited with ${rc}, not ${expected_rc}:\n${output}")
  endif()

  if(expected STREQUAL "...\n")
    set(expected "")
    set(shortened TRUE)
  else()
    string(FIND "${expected}" "\n...\n" ellipsis REVERSE)
    string(LENGTH "${expected}" length)
    math(EXPR tail "${length} - 5")
    if(NOT ellipsis EQUAL -1 AND ellipsis EQUAL tail)
      math(EXPR ellipsis "${ellipsis} + 1")
      string(SUBSTRING "${expected}" 0 ${ellipsis} expected)
      set(shortened TRUE)
    else()
      set(shortened FALSE)
    endif()
  endif()
  if(shortened)
    string(LENGTH "${expected}" length)
    string(SUBSTRING "${output}" 0 ${length} head)
    if(NOT head STREQUAL expected)
      message(FATAL_ERROR "README: the sample of `${command_line}` does not begin what it prints now:\n${output}")
    endif()
  elseif(NOT output STREQUAL expected)
    message(FATAL_ERROR "README: the sample of `${command_line}` is not what it prints now:\n${output}")
  endif()
endwhile()

foreach(name IN LISTS names)
  if(samples_${name} EQUAL 0)
    message(FATAL_ERROR "README shows no sample output of ${name} (a ``` block beginning with \"$ ${name} \")")
  endif()
  message(STATUS "${name}: ${samples_${name}} README samples are current")
endforeach()
