// The traceback layout. The short form is a header line and one line per
// frame: module file name, code address, then routine, line and source,
// which read "Unknown" because the program carries no traceback table.
// Every address, in both forms, is written zero-padded in all the upper-case
// hexadecimal digits of a pointer (8 on a 32-bit program, 16 on a 64-bit
// one), and the header's address column is as wide, so that the columns
// stand under their headings and every line of a traceback is as long as
// the others. The long form dumps the saved processor context of a
// processor exception, then gives one block per frame with its addresses
// and first four parameters; it is limited only by the room in the message
// buffer.
#include "runtime/diagnostics/traceback.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "runtime/env_switch.h"
#include "runtime/diagnostics/fixed_text.h"

namespace runtime {
namespace {

constexpr const char unknown[] = "Unknown";
// All the hexadecimal digits of a pointer.
constexpr int address_digits = 2 * sizeof(std::uintptr_t);
// Extra frames walked for the short form, to make up for the run-time's
// own frames that are dropped from the front.
constexpr int walk_slack = 16;

// Appends one printf-formatted piece when it fits whole.
template <typename... Args>
bool append(char* out, std::size_t room, std::size_t& used, const char* format, Args... args) {
  if (used >= room) return false;
  int n = std::snprintf(out + used, room - used, format, args...);
  if (n < 0 || static_cast<std::size_t>(n) >= room - used) {
    out[used] = '\0';
    return false;
  }
  used += static_cast<std::size_t>(n);
  return true;
}

const char* source_name(const char* source, bool full) { return full ? source : file_part(source); }

// Laid out without printf, so that the fault path lays out the same lines;
// a line that does not fit whole is left out with all after it.
std::size_t format_short(char* out, std::size_t room, const platform::frame* frames, int count,
                         const traceback_options& options) {
  std::size_t used = 0;
  char line[128];
  const auto keep = [&](const fixed_text& t) {
    if (used + t.used() >= room) return false;
    std::memcpy(out + used, line, t.used() + 1);
    used += t.used();
    return true;
  };
  fixed_text head(line, sizeof line);
  head.left("Image", 19);
  head.left("PC", address_digits + 2);
  head.left("Routine", 19);
  head.left("Line", 12);
  head.left("Source", 19);
  head.put('\n');
  if (!keep(head)) return used;
  for (int i = 0; i < count && i < short_traceback_frames; ++i) {
    fixed_text t(line, sizeof line);
    t.left(file_part(frames[i].module), 17);
    t.put("  ");
    t.hex(frames[i].pc, address_digits, true);
    t.put("  ");
    t.left(unknown, 17);
    t.put("  ");
    t.right(unknown, 10);
    t.put("  ");
    t.put(source_name(unknown, options.full_source));
    t.put('\n');
    if (!keep(t)) break;
  }
  return used;
}

// One frame of the long form, built whole in a scratch area so that a
// block that does not fit is left out entirely. Addresses are flat: segment
// 0 and the flat addressing mode, on every platform.
int format_frame_block(char* out, std::size_t size, unsigned index, const platform::frame& f,
                       const traceback_options& options) {
  constexpr const char* flat = "AddrModeFlat";
  constexpr int w = address_digits;
  return std::snprintf(out, size,
                       "\n--------- Frame # %u ---------------------------------------\n"
                       "Image:          %s\n"
                       "Routine name:   %s\n"
                       "Source file:    %s\n"
                       "Line number:    %s\n"
                       "Info from StackFrame is:\n"
                       "  AddrPC:       Offset: %0*" PRIXPTR "  Segment: %4.4X  Mode: %s\n"
                       "  AddrReturn:   Offset: %0*" PRIXPTR "  Segment: %4.4X  Mode: %s\n"
                       "  AddrFrame:    Offset: %0*" PRIXPTR "  Segment: %4.4X  Mode: %s\n"
                       "  AddrStack:    Offset: %0*" PRIXPTR "  Segment: %4.4X  Mode: %s\n"
                       "  Params[0]:    %0*" PRIXPTR "\n"
                       "  Params[1]:    %0*" PRIXPTR "\n"
                       "  Params[2]:    %0*" PRIXPTR "\n"
                       "  Params[3]:    %0*" PRIXPTR "\n",
                       index, f.module[0] != '\0' ? file_part(f.module) : unknown, unknown,
                       source_name(unknown, options.full_source), unknown, w, f.pc, 0u, flat, w,
                       f.return_address, 0u, flat, w, f.frame_address, 0u, flat, w, f.stack_address, 0u, flat,
                       w, f.params[0], w, f.params[1], w, f.params[2], w, f.params[3]);
}

// The saved processor context, one register a line with its value in all
// the hexadecimal digits of a pointer. All of it or nothing.
bool format_context(char* out, std::size_t room, std::size_t& used,
                    std::span<const platform::context_register> registers) {
  constexpr int digits = address_digits;
  const std::size_t start = used;
  bool whole = append(out, room, used, "%s", "\nSaved processor context:\n");
  for (const platform::context_register& r : registers) {
    if (!whole) break;
    char name[16];
    std::snprintf(name, sizeof name, "%s:", r.name);
    whole = append(out, room, used, "  %-14s%0*" PRIXPTR "\n", name, digits, r.value);
  }
  if (!whole) {
    used = start;
    out[used] = '\0';
  }
  return whole;
}

std::size_t format_verbose(char* out, std::size_t room, const platform::frame* frames, int count,
                           std::span<const platform::context_register> registers,
                           const traceback_options& options) {
  std::size_t used = 0;
  if (!append(out, room, used, "%s", "\n\nTraceback symbolic or hex stack dump follows:\n")) return used;
  if (!registers.empty() && !format_context(out, room, used, registers)) return used;
  char block[2048];
  for (int i = 0; i < count; ++i) {
    int n = format_frame_block(block, sizeof block, static_cast<unsigned>(i), frames[i], options);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof block) break;
    if (!append(out, room, used, "%s", block)) break;
  }
  return used;
}

}  // namespace

const char* file_part(const char* path) {
  const char* part = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return part;
}

std::size_t format_traceback(char* out, std::size_t room, const platform::frame* frames, int count,
                             const traceback_options& options,
                             std::span<const platform::context_register> registers) {
  if (room == 0) return 0;
  out[0] = '\0';
  return options.verbose ? format_verbose(out, room, frames, count, registers, options)
                         : format_short(out, room, frames, count, options);
}

std::size_t append_traceback(char* out, std::size_t room, const void* caller) {
  traceback_options options;
  options.verbose = switch_is_true(env_var::enable_verbose_stack_trace);
  options.full_source = switch_is_true(env_var::full_source_file_spec);

  static_assert(verbose_traceback_frames >= short_traceback_frames + walk_slack);
  // Static: the walk may run on the small alternate stack of a fault.
  static platform::frame frames[verbose_traceback_frames];
  const int limit = options.verbose ? verbose_traceback_frames : short_traceback_frames + walk_slack;
  // Only the long form shows the words above each return address.
  int count = platform::walk_stack(frames, limit, options.verbose);
  if (count < 0) return 0;

  int first = 0;
  const auto target = reinterpret_cast<std::uintptr_t>(caller);
  for (int i = 0; i < count && target != 0; ++i) {
    if (frames[i].pc == target) {
      first = i;
      break;
    }
  }
  // Static, like the frames; only the long form dumps the context.
  static platform::context_register registers[platform::max_context_registers];
  const int saved = options.verbose ? platform::exception_registers(registers, platform::max_context_registers) : 0;
  return format_traceback(out, room, frames + first, count - first, options,
                          std::span<const platform::context_register>(registers, static_cast<std::size_t>(saved)));
}

}  // namespace runtime
