// Turning raw pixel rows stored in a file after a fixed-length header into a
// bitmap. The map image (Traw_Image) loads the map file's base table this way
// ("read map"), and navareo-cli render decodes the same table from memory.
//
// The rows are read straight into the bitmap's row memory, one read a row, and
// the bitmap's pixel format gives the bytes their meaning; turning the buffer
// into something a screen can show is the Qt side's business (raw_qimage.h).
// No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "format/cmp_format.h"

namespace navareo {

// The pixel formats of the map image, in the order of their stored values.
enum pixel_format : std::int32_t {
  pfDevice = 0,  // the display's own format: nothing is read, the picture stays white
  pf1bit,        // 8 pixels a byte, leftmost in the top bit; 0 black, 1 white
  pf4bit,        // 2 pixels a byte, leftmost in the high nibble; index into the 16-colour table
  pf8bit,        // 1 byte a pixel; index into the 256-colour halftone table
  pf15bit,       // little-endian words: blue bits 0-4, green 5-9, red 10-14, bit 15 ignored
  pf16bit,       // little-endian words: blue bits 0-4, green 5-10, red 11-15
  pf24bit,       // bytes blue, green, red
  pf32bit,       // bytes blue, green, red, ignored
  pfCustom,      // not a format a bitmap can be given
};

inline constexpr const char* invalid_pixel_format_message = "Invalid pixel format";
inline constexpr const char* out_of_memory_message = "Out of memory";

// The bytes of the file that make one row of this format, for rows of width
// pixels (width >= 0). Throws "Invalid pixel format" for pfCustom or a value
// outside the enumeration.
std::int64_t raw_row_length(pixel_format format, std::int32_t width);

// A bitmap in memory: rows top first, each starting at its own 4-byte aligned
// offset (the layout QImage and BMP rows share), so the Qt side can take the
// rows over without reshuffling them.
struct raw_bitmap {
  pixel_format format = pfDevice;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t stride = 0;  // bytes from one row to the next
  std::vector<std::uint8_t> bits;

  std::uint8_t* row(std::int32_t r) { return bits.data() + static_cast<std::size_t>(r) * stride; }
  const std::uint8_t* row(std::int32_t r) const { return bits.data() + static_cast<std::size_t>(r) * stride; }
};

// Bits a pixel takes in the bitmap's memory (pfDevice is kept as 32 bits).
int bitmap_bits_per_pixel(pixel_format format);

// A white bitmap of width by height pixels (both >= 1). pf4bit and pf8bit
// rows are filled with the index of white in their tables (raw_qimage.h);
// pf15bit with 0x7FFF words. Throws "Invalid pixel format" for pfCustom, and
// "Out of memory" for a bitmap beyond 2 GiB or when memory runs out.
raw_bitmap make_white_bitmap(pixel_format format, std::int32_t width, std::int32_t height);

// Where read_raw_rows takes its bytes from: sequential reads that return how
// many bytes they gave (fewer, or none, once the data is exhausted).
class raw_source {
 public:
  virtual ~raw_source() = default;
  virtual std::size_t read(std::uint8_t* into, std::size_t count) = 0;
};

// The scratch copy on disk, open for reading while the rows are read; closed
// when this goes away. Opened as a scratch file (file_io.h); throws "Cannot
// open file <path>" when it cannot be opened.
class raw_file_source : public raw_source {
 public:
  explicit raw_file_source(const std::string& path);
  // A failing read throws "Stream read error"; the end of the file is no failure.
  std::size_t read(std::uint8_t* into, std::size_t count) override;

 private:
  file_descriptor fd_;
};

// Bytes already in memory (navareo-cli reads the map file whole).
class raw_memory_source : public raw_source {
 public:
  explicit raw_memory_source(std::span<const std::uint8_t> data) : data_(data) {}
  std::size_t read(std::uint8_t* into, std::size_t count) override;

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

// Writes what follows the first header_size bytes of source, at most limit
// bytes of it, as the whole content of target (a scratch file), creating or
// replacing it. The bytes are read into memory first; what lies past the limit
// is never read, so a huge file costs only what the rows use. A source shorter
// than the header, or a negative header size, fails with "Stream read error"
// and writes nothing; the file messages are open_regular_file's and
// write_scratch_file's.
void copy_without_header(const std::string& source, std::int32_t header_size, const std::string& target,
                         std::uint64_t limit = UINT64_MAX);

// Reads row after row, top first, one row length of bytes from source straight
// into the row's memory from its first pixel. Once the source runs dry the rest
// keeps its white; what follows the last row is never read.
void read_raw_rows(raw_source& source, raw_bitmap& bitmap);

// The map image's settings, stored by its property setters and read by a load.
struct raw_settings {
  pixel_format Format = pfDevice;
  std::int32_t raw_width = 0;
  std::int32_t raw_height = 0;
  std::int32_t raw_header_size = 0;
};

// The map picture: the map file's base table, one 32-bit pixel a block of the
// 256 by 256 grid, right after the file's header. The window reads it at every
// "Open" and "read map"; navareo-cli render draws the areas on it.
inline constexpr raw_settings map_picture_settings{pf32bit, 256, 256, static_cast<std::int32_t>(header_size)};
static_assert(std::size_t{4} * map_picture_settings.raw_width * map_picture_settings.raw_height ==
              base_table_size);

// The whole raw load apart from showing the result: install receives the new
// bitmap and makes it the control's picture (it may throw). The scratch file
// at scratch_path holds the source without its header while the load runs; it
// is deleted after a load that installed its bitmap and left behind after a
// failure once it was written.
//
// Returns false, having done nothing, when no file of that name exists (the
// empty name included) or when raw_width or raw_height is below 1 (there is
// no picture of that size to show). Every other failure throws with the
// user's message; the picture is then left as it was.
bool load_raw_file(const std::string& file_name, const raw_settings& settings,
                   const std::string& scratch_path, const std::function<void(raw_bitmap&&)>& install);

// The rows of data (a file's bytes after its header) as a bitmap, without a
// scratch file: what navareo-cli draws under the areas.
raw_bitmap decode_raw(std::span<const std::uint8_t> data, pixel_format format, std::int32_t width,
                      std::int32_t height);

}  // namespace navareo
