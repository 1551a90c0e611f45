// The statement protocol: the one way the main sequence talks to the
// formatted record I/O run-time. One statement is a begin call that names the
// unit, the options word and (for formatted statements) the format program,
// with a first sequence of items; zero or more transfer calls with further
// items; each sequence ends with the more-items mark or the end-of-list mark.
// Items to be read are passed by reference (a character item with its
// length), items to be written by value. The caller clears the statement
// context before the begin call; the end of the statement clears it again,
// and transfer calls on a cleared context do nothing and report success.
#pragma once

#include <cstdint>
#include <span>

#include "fmtio/format.h"

namespace fmtio {

// The options word every call of the main sequence passes: errors are not
// returned, blanks in numeric input are ignored, short records are padded,
// an output field overflow is not reported, STOP writes no message.
inline constexpr std::uint32_t options_word = 0x0784FF00u;

inline constexpr std::uint32_t option_return_errors = 1u << 0;
inline constexpr std::uint32_t option_blank_zero = 1u << 7;
inline constexpr std::uint32_t option_pad = 1u << 18;
inline constexpr std::uint32_t option_no_output_conversion_error = 1u << 25;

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
  bool writing = false;
  bool list_directed = false;
  void clear() { *this = statement_context{}; }
};

// Formatted input.
int read_formatted(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                     const format_item* program, items first, mark m);
int read_formatted_more(statement_context& ctx, items more, mark m);
// List-directed input; this program uses it only with an empty item list.
int read_list_directed(statement_context& ctx, std::int32_t unit, std::uint32_t options, items first,
                     mark m);

// Formatted output.
int write_formatted(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                      items first, mark m, const format_item* program);
int write_formatted_more(statement_context& ctx, items more, mark m);
// List-directed output of character items.
int write_list_directed(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                      items first, mark m);
int write_list_directed_more(statement_context& ctx, items more, mark m);

// OPEN. The keyword list is a sequence of 4-byte entries ended by an entry
// of type 1; each character entry takes the next value (a length and an
// address) from the value list.
struct open_keyword {
  std::uint8_t type;  // 56 character, 1 end of list
  std::uint8_t form;  // how the value is given: 2 a length and an address
  std::uint8_t keyword;
  std::uint8_t zero;
};
struct open_value {
  std::int32_t length;
  const char* address;
};
inline constexpr std::uint8_t open_type_character = 56;
inline constexpr std::uint8_t open_type_end = 1;
inline constexpr std::uint8_t open_form_length_address = 2;
inline constexpr std::uint8_t open_keyword_file = 13;
inline constexpr std::uint8_t open_keyword_status = 26;

int open_unit(statement_context& ctx, std::int32_t unit, std::uint32_t options,
             const open_keyword* keywords, const open_value* values);

}  // namespace fmtio
