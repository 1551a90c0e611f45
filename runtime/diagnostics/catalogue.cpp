// The catalogue's lookups over its table (catalogue.h), searched linearly.
#include "runtime/diagnostics/catalogue.h"

namespace runtime {

std::span<const message> catalogue() { return table::messages; }

const char* find_message(message_id id) {
  for (const message& m : table::messages)
    if (m.id == id) return m.text;
  return nullptr;
}

message_id id_of(error_number number) {
  for (const message& m : table::messages)
    if (number_of(m.id) == number) return m.id;
  return message_id::none;
}

}  // namespace runtime
