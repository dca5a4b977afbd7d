# SPDX-License-Identifier: MIT
# Optional sanitizer build: AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer for everything this project compiles and links.
# Any report stops the program, so a finding fails the test that triggered it.
# Test children forked to drop privileges end with _exit(), so the exit-time
# leak check runs in the test process only, never in a child.
#
#   cmake -S . -B build-asan -DMERROW_SANITIZE=ON
#   ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
#   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build-asan

option(MERROW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(MERROW_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "MERROW_SANITIZE needs g++ or clang")
  endif()
  set(MERROW_SANITIZER_FLAGS
    -fsanitize=address,undefined
    -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_compile_options(${MERROW_SANITIZER_FLAGS})
  add_link_options(${MERROW_SANITIZER_FLAGS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang links its static sanitizer runtimes into executables only, so the
    # shared library, linked with --no-undefined, would miss them. The shared
    # runtimes serve the library and the programs alike; they live in clang's
    # resource directory, which the programs find through their run path.
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so
      OUTPUT_VARIABLE merrow_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(merrow_sanitizer_runtime_dir ${merrow_asan_runtime} DIRECTORY)
    add_link_options(-shared-libsan "LINKER:-rpath,${merrow_sanitizer_runtime_dir}")
  endif()
endif()
