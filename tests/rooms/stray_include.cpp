// A conversion source that reaches outside its room. Compiled with the
// conversions' own include directories and flags, it must fail at the
// include of the header named by RELERR_STRAY_HEADER, and only there: the
// room's public and private headers before it are found.
#include "convert/real_scan.h"
#include "pow10_table.h"
#include RELERR_STRAY_HEADER

int stray_include_probe() { return 0; }
