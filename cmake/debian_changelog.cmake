# The changelog that the Linux packages carry, in Debian's format, from
# cmake/changelog.Debian (the newest release first); the packages'
# maintainer (RELERR_PACKAGE_CONTACT) signs the entries in the place of
# @RELERR_PACKAGE_CONTACT@. The newest entry must be of the project's
# version, so that a release cannot ship the changelog of the one before:
#   relerr_debian_changelog(<changelog.Debian> <output .gz>)
# The file is gzipped as Debian installs it (-n: no name or time stamp
# inside, so it is the same each build) by the target relerr_changelog.
function(relerr_debian_changelog source output)
  file(STRINGS "${source}" newest LIMIT_COUNT 1)
  string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
  if(NOT newest MATCHES "^relerr \\(${version_pattern}\\) ")
    message(FATAL_ERROR "${source}: the newest entry, \"${newest}\", is not of version ${PROJECT_VERSION}")
  endif()
  get_filename_component(directory "${output}" DIRECTORY)
  configure_file("${source}" "${directory}/changelog" @ONLY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${RELERR_GZIP} -9 -n -c "${directory}/changelog" > "${output}"
    DEPENDS "${directory}/changelog" VERBATIM)
  add_custom_target(relerr_changelog ALL DEPENDS "${output}")
endfunction()
