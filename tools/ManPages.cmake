# SPDX-License-Identifier: MIT
# merrow_add_man_page(TOOL DESCRIPTION): the manual page TOOL.1, made by
# help2man from `TOOL --help` when the tool is built, compressed and installed
# with the tool. Without help2man (Debian: help2man) the tools have no manual
# pages and a status line says so.
find_program(MERROW_HELP2MAN help2man)
find_program(MERROW_GZIP gzip)
if(NOT MERROW_HELP2MAN OR NOT MERROW_GZIP)
  message(STATUS "help2man or gzip not found: the tools get no manual pages")
endif()

function(merrow_add_man_page tool description)
  if(NOT MERROW_HELP2MAN OR NOT MERROW_GZIP)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${tool}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${MERROW_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
      --section=1 --name=${description} --output=${page} $<TARGET_FILE:${tool}>
    COMMAND ${MERROW_GZIP} -9nf ${page}
    DEPENDS ${tool}
    COMMENT "Writing the manual page ${tool}.1"
    VERBATIM)
  add_custom_target(${tool}-man ALL DEPENDS ${page}.gz)
  if(MERROW_INSTALL)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  endif()
endfunction()
