// The raw image reader with settings taken from the input's first bytes: the
// decoded bitmap is compared byte for byte with the rows read here by hand,
// the load through the scratch file with the decode from memory, and the
// picture made of it with the bitmap.
//
// Input: format (1 byte), width and height (2 bytes each, -2 .. 512), header
// size (1 byte, signed), flags (1 byte), then the file's bytes.
#include <QImage>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "fuzz_files.h"
#include "mapview/raw_image.h"
#include "mapview/raw_qimage.h"

namespace {

using navareo::pixel_format;
using navareo::fuzzing::fail;

constexpr std::size_t settings_size = 7;

// Bits a pixel takes in the bitmap's memory, used for the stride. Format 0 counts as 32 here
// although row_length_of gives it no bytes of data.
std::int64_t bits_of(int format) {
  switch (format) {
    case 0:
      return 32;
    case 1:
      return 1;
    case 2:
      return 4;
    case 3:
      return 8;
    case 4:
    case 5:
      return 16;
    case 6:
      return 24;
    case 7:
      return 32;
    default:
      return 0;
  }
}

// Bytes one row takes from the file, without padding and rounded down: a 1-bit row of width 10
// takes one byte, so its last two pixels stay white. Format 0 takes none, which leaves its whole
// bitmap white.
std::int64_t row_length_of(int format, std::int64_t w) {
  switch (format) {
    case 1:
      return w / 8;
    case 2:
      return w / 2;
    case 3:
      return w;
    case 4:
    case 5:
      return 2 * w;
    case 6:
      return 3 * w;
    case 7:
      return 4 * w;
    default:
      return 0;
  }
}

// The rows of data in the bitmap's memory: each row takes the next row length
// of bytes from its first pixel on, and everything else stays white.
void check_bitmap(const navareo::raw_bitmap& b, int format, std::int32_t w, std::int32_t h,
                  std::span<const std::uint8_t> data) {
  // Rows are padded to whole 32-bit units. Width 3 at 24 bits is 72 bits, so the stride is 12
  // bytes while the row length is 9.
  const std::int64_t stride = (w * bits_of(format) + 31) / 32 * 4;
  if (b.format != format || b.width != w || b.height != h) fail("bitmap has the wrong settings");
  if (static_cast<std::int64_t>(b.stride) != stride) fail("bitmap has the wrong stride");
  if (static_cast<std::int64_t>(b.bits.size()) != stride * h) fail("bitmap has the wrong size");
  const std::int64_t length = row_length_of(format, w);
  for (std::int64_t r = 0; r < h; ++r) {
    for (std::int64_t i = 0; i < stride; ++i) {
      // Rows lie packed in the data but padded in memory: with length 9 and stride 12, row 2 is
      // read from offset 18 and stored at offset 24.
      const std::int64_t from = r * length + i;
      // White in format 4 is the 16-bit value 0x7FFF, low byte first, so the odd bytes hold 0x7F.
      std::uint8_t want = (format == 4 && i % 2 == 1) ? 0x7F : 0xFF;
      // Data may end in the middle of a row; the bytes from there on must still be white.
      if (i < length && from < static_cast<std::int64_t>(data.size()))
        want = data[static_cast<std::size_t>(from)];
      if (b.bits[static_cast<std::size_t>(r * stride + i)] != want)
        fail("bitmap byte " + std::to_string(i) + " of row " + std::to_string(r) + " is wrong");
    }
  }
}

void check_picture(navareo::raw_bitmap bitmap) {
  // Copied first, because the move may leave the bitmap without its pixels.
  const navareo::raw_bitmap copy = bitmap;
  const QImage image = navareo::to_qimage(std::move(bitmap));
  if (image.width() != copy.width || image.height() != copy.height) fail("picture has the wrong size");
  for (int y = 0; y < copy.height; ++y) {
    const std::uint8_t* row = copy.row(y);
    for (int x = 0; x < copy.width; ++x) {
      // Formats outside the four below get only the size check above.
      if (copy.format == navareo::pf32bit) {
        // The bytes are blue, green, red and a fourth that is ignored, since alpha must come out
        // opaque: 10 20 30 00 in hex gives 0xFF302010.
        const QRgb want =
            0xFF000000u | static_cast<QRgb>(row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x]);
        if (image.pixel(x, y) != want) fail("32-bit picture pixel is wrong");
      } else if (copy.format == navareo::pf24bit) {
        if (image.pixel(x, y) != qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]))
          fail("24-bit picture pixel is wrong");
      } else if (copy.format == navareo::pf4bit) {
        // The high half of a byte is the left pixel: 0xA3 gives index 10 at an even x and 3 at the
        // next.
        const int want = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
        if (image.pixelIndex(x, y) != want) fail("4-bit picture index is wrong");
      } else if (copy.format == navareo::pf8bit) {
        if (image.pixelIndex(x, y) != row[x]) fail("8-bit picture index is wrong");
      }
    }
  }
}

// Turns a runtime_error into an empty result with its message in failure; failure is untouched on
// success.
std::optional<navareo::raw_bitmap> decode(std::span<const std::uint8_t> data, int format, std::int32_t w,
                                          std::int32_t h, std::string& failure) {
  try {
    return navareo::decode_raw(data, static_cast<pixel_format>(format), w, h);
  } catch (const std::runtime_error& e) {
    failure = e.what();
    return std::nullopt;
  }
}

// Settings no input reaches: the sizes a wrong setting could hold are refused
// before any memory is asked for, and bad header sizes and formats fail with
// the user's messages.
void check_extreme_settings() {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct sizes {
    int format;
    std::int32_t w, h;
  };
  // Each of these needs more than 2^31 bytes. Format 5 at 65536 x 65536 takes 2^33, whose low 32
  // bits are zero, so a size cut to 32 bits would pass for an empty bitmap.
  for (const sizes s : {sizes{7, max, max}, sizes{7, max, 1}, sizes{7, 1, max}, sizes{6, max, 2},
                        sizes{1, max, 9}, sizes{0, 1, max}, sizes{5, 65536, 65536}}) {
    std::string failure;
    if (decode(bytes, s.format, s.w, s.h, failure) || failure != navareo::out_of_memory_message)
      fail("a huge bitmap was not refused: " + failure);
  }
  // -1 and 8 are the nearest values outside 0 to 7. The 4 x 4 size is valid, so only the format
  // can be at fault.
  for (int format : {-1, 8, 9, max, min}) {
    std::string failure;
    if (decode(bytes, format, 4, 4, failure) || failure != navareo::invalid_pixel_format_message)
      fail("a bad format was not refused: " + failure);
  }
  const std::string file = navareo::fuzzing::write_fuzz_file("extreme.raw", bytes, sizeof bytes);
  // The file has 8 bytes, so 9 is the first header size past its end.
  for (std::int32_t header : {min, -1, 9, max}) {
    try {
      navareo::load_raw_file(file, {navareo::pf32bit, 2, 2, header}, navareo::fuzzing::fuzz_path("temp.raw"),
                             [](navareo::raw_bitmap&&) {});
      fail("a header size beyond the file was taken");
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) != "Stream read error") fail(std::string("wrong failure: ") + e.what());
    }
  }
  for (const std::int32_t w : {min, -1, 0})
    if (navareo::load_raw_file(file, {navareo::pf32bit, w, w, 0}, navareo::fuzzing::fuzz_path("temp.raw"),
                               [](navareo::raw_bitmap&&) { fail("a bitmap without pixels was installed"); }))
      fail("a load with no pixels did something");
}

}  // namespace

// libFuzzer calls this once before the first input, so the fixed cases do not slow down each run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  check_extreme_settings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < settings_size) return 0;
  // Gives -1 to 9, so bad formats on both sides of 0 to 7 turn up too.
  const int format = data[0] % 11 - 1;
  const std::int32_t w = (data[1] | data[2] << 8) % 515 - 2;
  const std::int32_t h = (data[3] | data[4] << 8) % 515 - 2;
  const std::int32_t header = static_cast<std::int8_t>(data[5]);
  const std::uint8_t flags = data[6];
  const std::span<const std::uint8_t> file(data + settings_size, size - settings_size);
  const bool valid_format = format >= 0 && format <= 7;
  // A header as long as the file is valid: no rows are left and the bitmap stays white.
  const bool valid_header = header >= 0 && static_cast<std::size_t>(header) <= file.size();
  // With a bad header the whole file serves as rows, so decode_raw is still exercised.
  const std::span<const std::uint8_t> rows =
      valid_header ? file.subspan(static_cast<std::size_t>(header)) : file;

  std::optional<navareo::raw_bitmap> decoded;
  if (w >= 1 && h >= 1) {
    std::string failure;
    decoded = decode(rows, format, w, h, failure);
    if (decoded.has_value() != valid_format)
      fail("decode_raw: format " + std::to_string(format) + ": " + failure);
    if (decoded) check_bitmap(*decoded, format, w, h, rows);
  }

  if (flags & 1) {
    // The load through the scratch file gives what the decode from memory gave.
    const std::string source = navareo::fuzzing::write_fuzz_file("map.cmp", file.data(), file.size());
    const std::string scratch = navareo::fuzzing::fuzz_path("temp.raw");
    std::optional<navareo::raw_bitmap> installed;
    bool loaded = false;
    try {
      loaded = navareo::load_raw_file(source, {static_cast<pixel_format>(format), w, h, header}, scratch,
                                      [&](navareo::raw_bitmap&& b) { installed = std::move(b); });
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // A bad header must give the read error even when the format is bad as well. With a good
      // header only a bad format may fail.
      if (!valid_header ? message != "Stream read error" : valid_format || message != "Invalid pixel format")
        fail("load_raw_file: unexpected failure " + message);
      // A bad header must fail before the scratch file exists, a bad format after it was written.
      // It is deleted here so that the next input starts without one.
      if (navareo::file_exists(scratch) != valid_header) fail("wrong scratch file left after a failed load");
      navareo::delete_file(scratch);
      return 0;
    }
    if (loaded != (w >= 1 && h >= 1)) fail("load_raw_file did or did not load");
    if (loaded && (!valid_header || !valid_format)) fail("load_raw_file took bad settings");
    if (navareo::file_exists(scratch)) fail("the scratch file was left after a load");
    // decoded holds a value here: the two checks on loaded above leave only a positive size and a
    // valid format, for which decode succeeded.
    if (loaded && (!installed || installed->bits != decoded->bits)) fail("the load and the decode differ");
  }

  // Comes last because it moves the bitmap away, and the comparison above still needs it.
  if ((flags & 2) && decoded) check_picture(std::move(*decoded));
  return 0;
}
