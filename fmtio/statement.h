// The statement interface: the one way the main sequence talks to the
// formatted record I/O run-time. One statement is a begin call that names the
// unit, the statement's options and (for formatted statements) the plan of the format
// program, with a first sequence of items; zero or more transfer calls with
// further items; each sequence ends with the more-items mark or the
// end-of-list mark. Items to be read are passed by reference (a character
// item with its length), items to be written by value. The caller clears the
// statement context before the begin call; the end of the statement clears it
// again, and transfer calls on a cleared context do nothing and report
// success. OPEN is one call of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fmtio/format_plan.h"
#include "runtime/catalogue.h"

namespace fmtio {

// A failure inside the input/output paths is the message id of its
// diagnostic; a statement that fails and returns gives its caller the
// message number.
using runtime::error_number;
using runtime::message_id;
using runtime::no_error;

// What a statement asks of the run-time beyond its unit and items. Every
// statement of the main sequence passes standard_options. A failure is never
// handed back to the caller for it to act on: it always ends in its
// diagnostic, and a severe one ends the run inside the statement.
struct statement_options {
  // Blanks among the digits of a numeric input field are passed over; when
  // not, such a blank makes the field invalid. A unit takes this from the
  // statement that connects it.
  bool blanks_ignored = true;
  // A numeric output field too narrow for its value holds asterisks and the
  // statement goes on without a diagnostic.
  bool overflow_without_message = true;
};
inline constexpr statement_options standard_options{};

// The console units: connected on their first statement to standard input
// and standard output (or to the files FOR_ACCEPT and FOR_TYPE name).
inline constexpr std::int32_t console_input_unit = -3;
inline constexpr std::int32_t console_output_unit = -2;
// Units below this are invalid.
inline constexpr std::int32_t lowest_unit = -5;

enum class item_type : std::uint8_t { none, integer, real, character };

struct item {
  item_type type;
  std::int32_t length;  // character items
  union {
    void* address;  // read items
    std::int32_t integer;
    float real;
    const char* text;
  };

  static item read_integer(std::int32_t& v) { return with_address(item_type::integer, &v, 4); }
  static item read_real(float& v) { return with_address(item_type::real, &v, 4); }
  static item read_chars(char* p, std::int32_t n) { return with_address(item_type::character, p, n); }
  static item write_integer(std::int32_t v) {
    item it{item_type::integer, 4, {}};
    it.integer = v;
    return it;
  }
  static item write_real(float v) {
    item it{item_type::real, 4, {}};
    it.real = v;
    return it;
  }
  static item write_chars(const char* p, std::int32_t n) {
    item it{item_type::character, n, {}};
    it.text = p;
    return it;
  }

 private:
  static item with_address(item_type t, void* p, std::int32_t n) {
    item it{t, n, {}};
    it.address = p;
    return it;
  }
};

using items = std::span<const item>;

enum class mark : std::uint8_t { more_items, end_of_list };

struct connection;

// A cell owned by the caller that names one statement.
struct statement_context {
  connection* unit = nullptr;
  bool list_directed = false;
  void clear() { *this = statement_context{}; }
};
static_assert(sizeof(statement_context) <= sizeof(void*) + 8, "a pointer and one more word");

// Each call returns runtime::no_error, or the error number of a failure
// that did not end the run.

// Formatted input.
error_number read_formatted(statement_context& ctx, std::int32_t unit, const format_plan& program,
                            items first, mark m, statement_options options = standard_options);
error_number read_formatted_more(statement_context& ctx, items more, mark m);
// List-directed input with an empty item list: the record is consumed
// unexamined. The statement ends within the call.
error_number read_list_directed(statement_context& ctx, std::int32_t unit,
                                statement_options options = standard_options);

// Formatted output.
error_number write_formatted(statement_context& ctx, std::int32_t unit, const format_plan& program,
                             items first, mark m, statement_options options = standard_options);
error_number write_formatted_more(statement_context& ctx, items more, mark m);
// List-directed output of character items.
error_number write_list_directed(statement_context& ctx, std::int32_t unit, items first, mark m,
                                 statement_options options = standard_options);
error_number write_list_directed_more(statement_context& ctx, items more, mark m);

// OPEN: old needs an existing file; unknown opens an existing file as it is
// or creates a missing one.
enum class open_status : std::uint8_t { old, unknown };

// Connects the unit to the file that `name` resolves to (a unit already
// connected is closed first). The name is taken as typed: blanks around it
// and NULs after it are not part of it.
error_number open_unit(std::int32_t unit, std::string_view name, open_status status,
                       statement_options options = standard_options);

}  // namespace fmtio
