# The fences between the rooms. Every #include of the project is written from
# the source root ("runtime/diagnostics/catalogue.h"), so the source root as
# an include directory would let any room include any other. Instead each room's
# library publishes an include view of its own: a directory in the build
# tree, rooms/<room>, that holds only the room, as a symbolic link named
# after it (rooms/runtime/runtime -> <source>/runtime). A room's sources see
# its own view and, through the libraries it links, the views of the rooms
# below it, and nothing else: an include of a room above or beside fails to
# compile (tests/rooms proves it for each room). The tests, the benchmarks
# and the fuzz targets add the source root and see every room.
#
# Where the file system takes no symbolic links (Windows without the right
# to make them), the view holds a forwarding header for each header of the
# room instead, which includes the real one by its full path. The forwarders
# are brought up to date at each configuration, and a header added to the
# room reconfigures the build (CONFIGURE_DEPENDS), so the view stays
# complete; a build directory that once had forwarders keeps them.

# relerr_room_view(<library> <room>): gives <library> the view of directory
# <room> of the source tree as a public include directory.
function(relerr_room_view library room)
  set(view "${PROJECT_BINARY_DIR}/rooms/${room}")
  set(source "${PROJECT_SOURCE_DIR}/${room}")
  file(MAKE_DIRECTORY "${view}")
  set(linked forwarders)
  if(IS_SYMLINK "${view}/${room}" OR NOT EXISTS "${view}/${room}")
    file(CREATE_LINK "${source}" "${view}/${room}" RESULT linked SYMBOLIC)
  endif()
  if(NOT linked EQUAL 0)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*.h")
    foreach(header ${headers})
      file(CONFIGURE OUTPUT "${view}/${room}/${header}"
           CONTENT "#include \"${source}/${header}\"\n" @ONLY)
    endforeach()
  endif()
  target_include_directories(${library} PUBLIC "${view}")
endfunction()
