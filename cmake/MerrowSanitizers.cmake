# Optional sanitizer build: AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer for everything this project compiles and links.
# Any report stops the program, so a finding fails the test that triggered it.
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
endif()
