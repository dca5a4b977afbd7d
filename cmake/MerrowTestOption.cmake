# SPDX-License-Identifier: MIT
# MERROW_BUILD_TESTS: AUTO (the default of the top-level project) builds the
# tests when GoogleTest is found, so that a first build needs no test
# libraries; ON insists on them; OFF leaves them out. After this file the
# variable is ON or OFF.
if(PROJECT_IS_TOP_LEVEL)
  set(merrow_tests_default AUTO)
else()
  set(merrow_tests_default OFF)
endif()
set(MERROW_BUILD_TESTS ${merrow_tests_default} CACHE STRING
  "Build the tests: ON, OFF, or AUTO (when GoogleTest is found)")
set_property(CACHE MERROW_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
if(MERROW_BUILD_TESTS STREQUAL "AUTO")
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(MERROW_BUILD_TESTS ON)
  else()
    set(MERROW_BUILD_TESTS OFF)
    message(STATUS "GoogleTest not found: tests not built "
      "(scripts/install-deps test installs what they need; -DMERROW_BUILD_TESTS=ON insists)")
  endif()
elseif(MERROW_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "MERROW_BUILD_TESTS is ON but GoogleTest was not found: install "
      "libgtest-dev and libgmock-dev (scripts/install-deps test), or configure with -DMERROW_BUILD_TESTS=OFF")
  endif()
  set(MERROW_BUILD_TESTS ON)
else()
  set(MERROW_BUILD_TESTS OFF)
endif()

