// A source of a room that reaches outside it. Compiled with the room's own
// include directories and flags, it must fail at the include of the header
// named by RELERR_STRAY_HEADER, and only there: the room's own header,
// RELERR_ROOM_HEADER, and the headers of the rooms below that it includes
// are found.
#include RELERR_ROOM_HEADER
#include RELERR_STRAY_HEADER

int stray_include_probe() { return 0; }
