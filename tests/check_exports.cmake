# SPDX-License-Identifier: MIT
# Fails unless every dynamic symbol that LIBRARY defines belongs to the
# namespace iio (functions, vtables, typeinfo) and the soname is libmerrow.so.0.
find_program(NM nm REQUIRED)
find_program(READELF readelf REQUIRED)

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(NOT dynamic MATCHES "Library soname: \\[libmerrow\\.so\\.0\\]")
  message(FATAL_ERROR "unexpected soname:\n${dynamic}")
endif()

execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${symbols}")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  # Member function template specialisations demangle with their return type first.
  if(NOT name MATCHES "^((typeinfo|typeinfo name|vtable) for )?iio::" AND
     NOT name MATCHES "^[^(]* iio::(Channel::get|Device::getAttribute)<")
    message(FATAL_ERROR "symbol outside the namespace iio is exported: ${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no symbols exported")
endif()
message(STATUS "${count} exported symbols, all in the namespace iio")
