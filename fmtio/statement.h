// The statement interface: the one way the main sequence talks to the
// formatted record I/O run-time. An input statement is a begin call that
// names the unit and (for formatted statements) the plan of the format
// program, with a first sequence of items; zero or more transfer calls with
// further items; each sequence ends with the more-items mark or the
// end-of-list mark.
// Items to be read are passed by reference (a character item with its
// length). The caller clears the statement context before the begin call;
// the end of the statement clears it again, and transfer calls on a cleared
// context do nothing and report success. An output statement is whole in
// one call, its items passed by value. OPEN is one call of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fmtio/format/format_plan.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {

// A failure inside the input/output paths is the message id of its
// diagnostic; a statement that fails and returns gives its caller the
// message number. A failure is never handed back to the caller for it to
// act on: it always ends in its diagnostic, and a severe one ends the run
// inside the statement. (A numeric output field too narrow for its value
// holds asterisks and is no failure: the statement goes on without a word.)
using runtime::error_number;
using runtime::message_id;
using runtime::no_error;

// The console units: connected on their first statement to standard input
// and standard output (or to the files FOR_ACCEPT and FOR_TYPE name).
inline constexpr std::int32_t console_input_unit = -3;
inline constexpr std::int32_t console_output_unit = -2;
// Units below this are invalid.
inline constexpr std::int32_t lowest_unit = -5;

enum class item_type : std::uint8_t { integer, real, character };

// The item type that a field kind transfers: the integer field an integer,
// the exponent field a real, the character field a character item (which
// on input takes an item of any type).
inline item_type field_item_type(format_kind kind) {
  switch (kind) {
    case format_kind::integer_field: return item_type::integer;
    case format_kind::exponent_field: return item_type::real;
    default: return item_type::character;
  }
}

// A variable to be read: where its value goes. Only an input statement
// takes one, so the compiler refuses a value to be written in its place.
struct input_item {
  item_type type;
  std::int32_t length;  // character items: the variable's length
  void* address;

  static input_item read_integer(std::int32_t& v) { return {item_type::integer, 4, &v}; }
  static input_item read_real(float& v) { return {item_type::real, 4, &v}; }
  static input_item read_chars(char* p, std::int32_t n) { return {item_type::character, n, p}; }
};

// A value to be written, by value (a character value by its address and
// length). Only an output statement takes one.
struct output_item {
  item_type type;
  std::int32_t length;  // character items
  union {
    std::int32_t integer;
    float real;
    const char* text;
  };

  static output_item write_integer(std::int32_t v) {
    output_item it{item_type::integer, 4, {}};
    it.integer = v;
    return it;
  }
  static output_item write_real(float v) {
    output_item it{item_type::real, 4, {}};
    it.real = v;
    return it;
  }
  static output_item write_chars(const char* p, std::int32_t n) {
    output_item it{item_type::character, n, {}};
    it.text = p;
    return it;
  }
};

using input_items = std::span<const input_item>;
using output_items = std::span<const output_item>;

enum class mark : std::uint8_t { more_items, end_of_list };

struct connection;

// A cell owned by the caller that names one input statement.
struct statement_context {
  // The connection the statement claimed; null once it has ended.
  connection* claimed = nullptr;
  bool list_directed = false;
  void clear() { *this = statement_context{}; }
};
static_assert(sizeof(statement_context) <= sizeof(void*) + 8, "a pointer and one more word");

// Each call returns runtime::no_error, or the error number of a failure
// that did not end the run.

// Formatted input: the begin call with the first items, then transfer
// calls with the rest, the last with the end-of-list mark.
error_number read_formatted(statement_context& ctx, std::int32_t unit, const format_plan& program,
                            input_items first, mark m);
error_number read_more(statement_context& ctx, input_items more, mark m);
// List-directed input with an empty item list: the record is consumed
// unexamined. The statement ends within the call.
error_number read_list_directed(statement_context& ctx, std::int32_t unit);

// Output statements are whole in one call: every item is given at once, and
// the record is written before the call returns.
error_number write_formatted(std::int32_t unit, const format_plan& program, output_items list);
// List-directed output of character items.
error_number write_list_directed(std::int32_t unit, output_items list);

// OPEN: old needs an existing file; unknown opens an existing file as it is
// or creates a missing one.
enum class open_status : std::uint8_t { old, unknown };

// Connects the unit to the file that `name` resolves to (a unit already
// connected is closed first). The name is taken as typed: blanks around it
// and NULs after it are not part of it.
error_number open_unit(std::int32_t unit, std::string_view name, open_status status);

}  // namespace fmtio
