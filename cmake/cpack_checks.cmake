# Read by cpack before it makes each package. The .deb takes its
# dependencies on the system's libraries from dpkg-shlibdeps: without the
# tool the package would silently declare none, so making it stops here.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(RELERR_CPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT RELERR_CPACK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "relerr: dpkg-shlibdeps is missing; it is needed to make the .deb "
                        "(on Debian and Ubuntu it comes with the package dpkg-dev)")
  endif()
endif()
