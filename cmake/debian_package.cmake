# `cpack -G DEB` in the build tree: both programs (stripped), the pictures
# with their ANSI sources, the manual pages, the copyright file and the
# changelog, with the dependencies dpkg-shlibdeps finds and the coordinator
# addresses this build was configured with.
set(CPACK_PACKAGE_NAME ostrivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${OSTRIVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "node application of a store-and-forward message network")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The sysop of a bulletin-board system runs ostrivane once: it asks about the
board and writes the answers to BBSAPP.TXT for the network coordinator.
This build sends applications to the coordinator ${OSTRIVANE_COORDINATOR_ADDRESS}
and offers the temporary AKA ${OSTRIVANE_TEMPORARY_AKA_ADDRESS}.
bsvtool makes and shows the screen images the program draws.")
# A program for talking to other systems, as the network's mailers are.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The places the programs were built to name (the installed pictures): the
# package installs where `cmake --install` would. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package that keeps out of /usr/local.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
include(CPack)
