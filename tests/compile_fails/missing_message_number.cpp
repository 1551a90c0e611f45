// A message looked up by a number that the catalogue does not hold: the
// lookup must stop the compiler, in the catalogue's own words.
#include "runtime/diagnostics/catalogue.h"

constexpr runtime::message_id not_in_the_catalogue = runtime::id_numbered(12345);

runtime::message_id missing_message_number_probe() { return not_in_the_catalogue; }
