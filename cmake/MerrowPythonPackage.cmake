# SPDX-License-Identifier: MIT
# The Python module as a Debian package of its own, python3-merrow, beside
# libmerrow: whoever uses the C++ library needs no Python, and the module's
# package depends on exactly the libmerrow it was built with and on the
# interpreter's minor version. cpack builds one package per component group:
# every install component goes into libmerrow except python, which goes into
# python3-merrow.
#
# merrow_python_package_config(<out-var>) returns the CPack settings as text,
# for the project config file that cpack reads; call it at the end of the
# configuration, when every install component is known.

function(merrow_python_package_config out)
  get_cmake_property(components COMPONENTS)
  # Without the module the python component holds only its package's
  # documentation: no package is made of it.
  if(NOT TARGET merrow_python)
    list(REMOVE_ITEM components python)
  endif()
  set(config "set(CPACK_DEB_COMPONENT_INSTALL ON)\n")
  string(APPEND config "set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)\n")
  string(APPEND config "set(CPACK_COMPONENTS_ALL \"${components}\")\n")
  foreach(component IN LISTS components)
    string(TOUPPER "${component}" upper)
    if(component STREQUAL "python")
      string(APPEND config "set(CPACK_COMPONENT_${upper}_GROUP python3-merrow)\n")
    else()
      string(APPEND config "set(CPACK_COMPONENT_${upper}_GROUP libmerrow)\n")
    endif()
  endforeach()
  string(APPEND config "set(CPACK_DEBIAN_LIBMERROW_PACKAGE_NAME libmerrow)\n")
  # The library's control files (the ldconfig trigger) are the library's only.
  string(APPEND config "set(CPACK_DEBIAN_LIBMERROW_PACKAGE_CONTROL_EXTRA \"\${CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA}\")\n")
  string(APPEND config "unset(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)\n")
  if(NOT TARGET merrow_python OR NOT "python" IN_LIST components)
    set(${out} "${config}" PARENT_SCOPE)
    return()
  endif()

  execute_process(
    COMMAND ${Python3_EXECUTABLE} -c "import sys; v = sys.version_info; print(f'python3 (>= {v[0]}.{v[1]}~), python3 (<< {v[0]}.{v[1] + 1})')"
    OUTPUT_VARIABLE python_depends OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${Python3_EXECUTABLE} could not tell its version for the Debian package")
  endif()
  # The module's other libraries (libc6, libstdc++6, libgcc-s1) come from
  # dpkg-shlibdeps, which is told where the libmerrow of this build is; its
  # own dependency on libmerrow is this exact version.
  set(python "CPACK_DEBIAN_PYTHON3-MERROW")
  string(APPEND config "set(${python}_PACKAGE_NAME python3-merrow)\n")
  string(APPEND config "set(${python}_PACKAGE_SECTION python)\n")
  string(APPEND config "set(${python}_PACKAGE_DEPENDS \"libmerrow (= ${PROJECT_VERSION}), ${python_depends}\")\n")
  string(APPEND config "set(${python}_PACKAGE_SHLIBDEPS \${CPACK_DEBIAN_PACKAGE_SHLIBDEPS})\n")
  string(APPEND config "set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS \"${PROJECT_BINARY_DIR}\")\n")
  string(APPEND config "set(${python}_DESCRIPTION \"The libmerrow library from Python: the module merrow finds the IIO devices\\nand triggers below a sysfs root, reads and writes their attributes as\\nnumbers or strings, and raises Python's own exceptions.\")\n")
  string(APPEND config "set(CPACK_COMPONENT_PYTHON_DESCRIPTION \"Python 3 module of libmerrow\")\n")
  set(${out} "${config}" PARENT_SCOPE)
endfunction()
