// Field input: taking one field of the current record at the record
// position and turning its text into the item. A field is w columns; a comma
// ends an integer or exponent field early and is consumed, and is ordinary
// text in a character field. A field that reaches the record end is
// completed with blanks (short records read as if padded), and the columns
// it reads beyond the end are counted as skipped; the position never passes
// the record end. Fields are scanned in place in the record buffer; only a
// blank-completed field needs a copy of its own.
#include "fmtio/input/field_input.h"

#include <cstdlib>
#include <cstring>

#include "convert/integer_scan.h"
#include "convert/real_scan.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {

void skip_right_input(connection* c, std::uint64_t n) {
  if (c->in.skipped_past_end > 0) {
    c->in.skipped_past_end += n;
  } else if (c->in.record_end - c->in.position >= n) {
    c->in.position += n;
  } else {
    c->in.skipped_past_end += n - (c->in.record_end - c->in.position);
    c->in.position = c->in.record_end;
  }
}

bool take_field(connection* c, std::uint32_t w, bool comma_ends, char* spare,
                std::size_t spare_size, field_text* out) {
  out->heap = nullptr;
  const std::size_t start = c->in.position;
  if (take_whole_field(c, w, comma_ends, &out->text)) {
    out->length = w;
    return true;
  }
  std::size_t count = 0;
  while (count < w) {
    if (c->in.position == c->in.record_end) {
      // The characters taken, then blanks for every column beyond the end.
      char* copy = spare;
      if (w > spare_size) {
        copy = static_cast<char*>(std::malloc(w));
        if (!copy) return false;
        out->heap = copy;
      }
      std::memcpy(copy, c->buffer + start, count);
      std::memset(copy + count, ' ', w - count);
      c->in.skipped_past_end += w - count;
      out->text = copy;
      out->length = w;
      return true;
    }
    if (comma_ends && c->buffer[c->in.position] == ',') {
      ++c->in.position;
      break;
    }
    ++count;
    ++c->in.position;
  }
  out->text = c->buffer + start;
  out->length = count;
  return true;
}

message_id convert_field(const field& f, int scale, const char* text, std::size_t length,
                         const input_item& it) {
  convert::scan_status status = convert::scan_status::ok;
  switch (f.kind) {
    case format_kind::integer_field: {
      std::int32_t v = 0;
      status = convert::scan_integer_field(text, length, scan_options, &v);
      *static_cast<std::int32_t*>(it.address) = status == convert::scan_status::ok ? v : 0;
      break;
    }
    case format_kind::exponent_field:
      status = scan_real_item(f, scale, text, length, it);
      break;
    default:
      // The item receives the field's bytes unchanged, control bytes too.
      std::memcpy(it.address, text, length);
      break;
  }
  return status == convert::scan_status::ok ? message_id::none : runtime::msg::input_conversion;
}

}  // namespace fmtio
