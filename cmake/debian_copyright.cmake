# Writes the Debian copyright file (the machine-readable format) from
# LICENSE, so that the licence text has one home:
#   relerr_debian_copyright(<LICENSE> <output file>)
# The licence paragraph carries the text from its first condition on, each
# line indented by one blank and each empty line written as " .".
function(relerr_debian_copyright licence_file output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${licence_file}")
  file(READ "${licence_file}" text)
  string(FIND "${text}" "Redistribution and use" start)
  string(SUBSTRING "${text}" ${start} -1 body)
  string(REGEX REPLACE "\n+$" "" body "${body}")
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  file(WRITE "${output}"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: relerr

Files: *
Copyright: 2026 The relerr authors
License: BSD-3-Clause
 ${body}
")
endfunction()
