#include "mapview/raw_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/file_io.h"

namespace navareo {
namespace {

// Bitmaps beyond this are refused before any memory is asked for: the sizes
// come from settings, and a wrong setting must not take the machine down.
constexpr std::int64_t max_bitmap_bytes = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void invalid_format() { throw std::runtime_error(invalid_pixel_format_message); }

}  // namespace

int bitmap_bits_per_pixel(pixel_format format) {
  switch (format) {
    case pfDevice:
      return 32;
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    case pfCustom:
      break;
  }
  invalid_format();
}

std::int64_t raw_row_length(pixel_format format, std::int32_t width) {
  const std::int64_t w = width;
  switch (format) {
    case pfDevice:
      return 0;
    case pf1bit:
      return w / 8;
    case pf4bit:
      return w / 2;
    case pf8bit:
      return w;
    case pf15bit:
    case pf16bit:
      return w * 2;
    case pf24bit:
      return w * 3;
    case pf32bit:
      return w * 4;
    case pfCustom:
      break;
  }
  invalid_format();
}

raw_bitmap make_white_bitmap(pixel_format format, std::int32_t width, std::int32_t height) {
  const int bits = bitmap_bits_per_pixel(format);
  if (width < 1 || height < 1) throw std::invalid_argument("bitmap size below 1");
  const std::int64_t stride = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
  if (stride > max_bitmap_bytes / height) throw std::runtime_error(out_of_memory_message);
  raw_bitmap b;
  b.format = format;
  b.width = width;
  b.height = height;
  b.stride = static_cast<std::size_t>(stride);
  try {
    b.bits.assign(static_cast<std::size_t>(stride * height), 0xFF);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(out_of_memory_message);
  }
  if (format == pf15bit) {
    // Bit 15 is no colour bit: white is 0x7FFF, low byte first.
    for (std::size_t i = 1; i < b.bits.size(); i += 2) b.bits[i] = 0x7F;
  }
  return b;
}

raw_file_source::raw_file_source(const std::string& path) : fd_(open_scratch_file(path, false)) {}

std::size_t raw_file_source::read(std::uint8_t* into, std::size_t count) {
  const auto n = fd_.read_all(into, count);
  if (!n) throw std::runtime_error("Stream read error");
  return *n;
}

std::size_t raw_memory_source::read(std::uint8_t* into, std::size_t count) {
  const std::size_t n = std::min(count, data_.size() - position_);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), n, into);
  position_ += n;
  return n;
}

void copy_without_header(const std::string& source, std::int32_t header_size, const std::string& target,
                         std::uint64_t limit) {
  struct stat st {};
  const file_descriptor fd = open_regular_file(source, st);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (header_size < 0 || static_cast<std::uint64_t>(header_size) > size)
    throw std::runtime_error("Stream read error");
  const std::uint64_t wanted = std::min(size - static_cast<std::uint64_t>(header_size), limit);
  if (wanted > static_cast<std::uint64_t>(max_bitmap_bytes)) throw std::runtime_error(out_of_memory_message);
  write_scratch_file(target, read_range(fd, header_size, static_cast<std::size_t>(wanted)));
}

void read_raw_rows(raw_source& source, raw_bitmap& bitmap) {
  // The row length never exceeds the row memory: both come from the width,
  // and the memory is rounded up.
  const auto length = static_cast<std::size_t>(raw_row_length(bitmap.format, bitmap.width));
  if (length == 0) return;
  for (std::int32_t r = 0; r < bitmap.height; ++r) {
    // What a read returns is not checked: a short source leaves rows white.
    if (source.read(bitmap.row(r), length) < length) break;
  }
}

bool load_raw_file(const std::string& file_name, const raw_settings& settings,
                   const std::string& scratch_path, const std::function<void(raw_bitmap&&)>& install) {
  if (!file_exists(file_name)) return false;
  if (settings.raw_width < 1 || settings.raw_height < 1) return false;
  // Only what the rows take is copied. A format without rows fails below,
  // when the bitmap is made, as it always has.
  std::uint64_t limit = UINT64_MAX;
  if (settings.Format >= pfDevice && settings.Format < pfCustom)
    limit = static_cast<std::uint64_t>(raw_row_length(settings.Format, settings.raw_width)) *
            static_cast<std::uint64_t>(settings.raw_height);
  copy_without_header(file_name, settings.raw_header_size, scratch_path, limit);
  {
    raw_file_source scratch(scratch_path);
    raw_bitmap bitmap = make_white_bitmap(settings.Format, settings.raw_width, settings.raw_height);
    read_raw_rows(scratch, bitmap);
    install(std::move(bitmap));
  }  // the scratch file is closed here, also when a step above failed
  delete_scratch_file(scratch_path);
  return true;
}

raw_bitmap decode_raw(std::span<const std::uint8_t> data, pixel_format format, std::int32_t width,
                      std::int32_t height) {
  raw_memory_source source(data);
  raw_bitmap bitmap = make_white_bitmap(format, width, height);
  read_raw_rows(source, bitmap);
  return bitmap;
}

}  // namespace navareo
