# SPDX-License-Identifier: MIT
# The GNU install directories, with the library in Debian's multiarch
# directory (lib/x86_64-linux-gnu) on a multiarch system, for every prefix:
# the package and `cmake --install` put it where the system's loader,
# pkg-config and find_package look first. -DCMAKE_INSTALL_LIBDIR=... chooses
# another; as a subproject, the parent's choice holds.
if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
