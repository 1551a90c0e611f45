// An independent model of how the program reads its input file, for the
// in-process fuzz target: the file cut into records by the line rules, the
// count taken from columns 56-66, the two tables six fields a record, and
// the record that would come next. Only the numeric scanners are shared
// with the program; cutting, field taking and the walk over the records
// are written again here from the rules, plainly, so that the two can be
// compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct read_outcome {
  std::uint32_t error = 0;           // message id of the failure; 0 when all was read
  std::int32_t count = 0;            // the point count as stored
  std::vector<std::uint32_t> values; // bits of every real stored, in order
  bool next_exists = false;          // a record follows the second table
  std::string next;                  // its first 80 bytes, blank-padded
};

// The records of a file: a line feed ends one, a last line without a line
// feed counts, one carriage return at the end of a record is dropped (also
// at the end of such a last line), and a record that is the single byte
// Ctrl-Z ends the file there.
std::vector<std::string> cut_records(const std::string& file);

// What the main sequence's reads make of the file.
read_outcome model_read(const std::string& file);

}  // namespace fuzz
