# Read by cpack before it makes each package, with CPACK_GENERATOR the one
# package's generator: what differs between the packages of one build.
#
# The .deb takes its dependencies on the system's libraries from
# dpkg-shlibdeps: without the tool the package would silently declare none,
# so making it stops here.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(RELERR_CPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT RELERR_CPACK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "relerr: dpkg-shlibdeps is missing; it is needed to make the .deb "
                        "(on Debian and Ubuntu it comes with the package dpkg-dev)")
  endif()
endif()

# A tarball holds the README and the licence at its top as well as in
# share/doc/relerr; a .deb installs below /usr only.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_RELERR_TOP_FILES}" .)
endif()
