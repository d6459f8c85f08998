/*
 * Checks the image object that turns raw map files and ordinary picture files into a QImage. Its
 * settings are given first, then Raw_LoadFromFile reads the file through a scratch copy and
 * converts the pixels of the chosen format to opaque colours, while load_picture_file picks a
 * reader by file extension. A load that fails, or finds no raw file, leaves the previous picture
 * in place. With auto size on, the object's size follows its picture.
 */
#include "mapview/traw_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "mapview/raw_qimage.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace {

using namespace navareo;
using navareo::testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

using navareo::testing::failure_of;

// A map image set up like the window's, its scratch file in a temp folder.
struct map_image {
  // Declared before the image, so the folder exists when the constructor builds the scratch path
  // and outlives the image.
  temp_dir dir;
  Traw_Image image;
  map_image() {
    image.set_Format(pf32bit);
    image.set_raw_width(256);
    image.set_raw_height(256);
    image.set_raw_header_size(28);
    image.set_auto_size(true);
    image.set_scratch_path(dir.file("temp.raw"));
  }
  // The 28 zero bytes match the header size set above. Each call writes the same file name, so a
  // later call replaces the earlier map.
  std::string write(const bytes& data) const {
    bytes file(28 + data.size(), 0);
    std::copy(data.begin(), data.end(), file.begin() + 28);
    return dir.write("m.cmp", file);
  }
};

QImage solid(int w, int h, QColor c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

TEST(Traw_Image, starts_with_zero_settings) {
  Traw_Image image;
  EXPECT_EQ(image.Format(), pfDevice);
  EXPECT_EQ(image.raw_width(), 0);
  EXPECT_EQ(image.raw_height(), 0);
  EXPECT_EQ(image.raw_header_size(), 0);
  EXPECT_TRUE(image.picture().isNull());
}

TEST(Traw_Image, map_file_becomes_the_picture_block_for_block) {
  map_image m;
  // 1000 bytes are 250 pixels, so row 0 has data for x 0..249 and nothing after that.
  bytes data(1000, 0);
  data[0] = 0x10, data[1] = 0x20, data[2] = 0x30, data[3] = 0xFF;
  // The last pixel with data has a top byte of 0, which would make it transparent if that byte
  // were taken as alpha.
  data[4 * 249] = 0x01, data[4 * 249 + 1] = 0x02, data[4 * 249 + 2] = 0x03, data[4 * 249 + 3] = 0x00;
  m.image.Raw_LoadFromFile(m.write(data));
  const QImage& p = m.image.picture();
  ASSERT_EQ(p.size(), QSize(256, 256));
  EXPECT_EQ(m.image.size(), QSize(256, 256));  // sized to its picture
  // The file stores blue, green, red in that order, so 10 20 30 reads as red 0x30.
  EXPECT_EQ(p.pixel(0, 0), qRgb(0x30, 0x20, 0x10));
  // The top byte is dropped, also when it is zero: the pixel stays opaque
  // when drawn onto a surface with alpha.
  EXPECT_EQ(p.pixel(249, 0), qRgb(0x03, 0x02, 0x01));
  // Blue would show through at x 249 if the picture carried the zero byte as alpha.
  QImage surface(256, 256, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::blue);
  // The painter is a temporary that ends with this statement, so drawing is finished before the
  // surface is read.
  QPainter(&surface).drawImage(0, 0, p);
  EXPECT_EQ(surface.pixel(249, 0), qRgb(0x03, 0x02, 0x01));
  // Zero bytes present in the file are black; x 250, the first pixel without data, is white.
  EXPECT_EQ(p.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(p.pixel(250, 0), qRgb(255, 255, 255));
  EXPECT_EQ(p.pixel(0, 1), qRgb(255, 255, 255));
  EXPECT_EQ(p.pixel(255, 255), qRgb(255, 255, 255));
  EXPECT_FALSE(file_exists(m.dir.file("temp.raw")));
}

TEST(Traw_Image, each_format_gives_its_bytes_their_colours) {
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  struct row {
    pixel_format format;
    std::int32_t width;
    bytes data;                // one row
    std::vector<QRgb> pixels;  // the row's pixels, left to right
  };
  // The 15-bit bytes E0 83 form 0x83E0: bit 15 is dropped and bits 5-9 are all set, which gives
  // full green. Five set bits must widen to 255, not to 248. In the 4-bit byte 9C, the left pixel
  // is 9 and the right one C.
  const std::vector<row> cases = {
      {pf32bit, 2, {0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0x00}, {qRgb(0x30, 0x20, 0x10), qRgb(3, 2, 1)}},
      {pf24bit, 2, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {qRgb(0x30, 0x20, 0x10), qRgb(0x60, 0x50, 0x40)}},
      // 5-6-5: red 11-15, green 5-10, blue 0-4, low byte first.
      {pf16bit, 3, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}},
      // 5-5-5: red 10-14, green 5-9, blue 0-4; bit 15 ignored.
      {pf15bit, 3, {0x00, 0x7C, 0xE0, 0x83, 0x1F, 0x80}, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}},
      // 3-3-2 halftone: red in the top bits.
      {pf8bit, 4, {0xE0, 0x1C, 0x03, 0xFF}, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), white}},
      // Two pixels a byte, high nibble first; an odd width leaves the last pixel white.
      {pf4bit, 3, {0x9C}, {qRgb(255, 0, 0), qRgb(0, 0, 255), white}},
      {pf4bit, 2, {0x07}, {black, qRgb(192, 192, 192)}},
      // Eight pixels a byte, top bit first; 1 is white; pixels 8 and 9 of a
      // 10-pixel row are not in the row's one byte and stay white.
      {pf1bit, 10, {0xA0}, {white, black, white, black, black, black, black, black, white, white}},
      {pfDevice, 2, {0x00, 0x00}, {white, white}},
  };
  for (const row& r : cases) {
    temp_dir dir;
    Traw_Image image;
    image.set_Format(r.format);
    image.set_raw_width(r.width);
    // Two rows are asked for and the file holds at most one, so row 1 shows what unread pixels
    // look like in each format. The header size keeps its default of 0.
    image.set_raw_height(2);
    image.set_scratch_path(dir.file("temp.raw"));
    image.Raw_LoadFromFile(dir.write("f.raw", r.data));
    const QImage& p = image.picture();
    // Ends the test on a wrong size, since the loop below reads pixels by the expected width.
    ASSERT_EQ(p.size(), QSize(r.width, 2)) << r.format;
    for (int x = 0; x < r.width; ++x) {
      EXPECT_EQ(p.pixel(x, 0), r.pixels[static_cast<std::size_t>(x)]) << "format " << r.format << " x " << x;
      EXPECT_EQ(p.pixel(x, 1), white) << "format " << r.format << " x " << x << " of the unread row";
    }
  }
}

TEST(Traw_Image, failures_keep_the_picture_and_missing_files_are_silent) {
  map_image m;
  // A recognisable picture, so that a failed load which cleared or replaced it would be noticed.
  m.image.set_picture(solid(256, 256, Qt::blue));
  const QImage before = m.image.picture();

  // Shorter than the header: read failure, no scratch file.
  const std::string short_file = m.dir.write("short.cmp", bytes(27, 0));
  EXPECT_EQ(failure_of([&] { m.image.Raw_LoadFromFile(short_file); }), "Stream read error");
  EXPECT_FALSE(file_exists(m.dir.file("temp.raw")));
  EXPECT_EQ(m.image.picture(), before);

  // An unusable format: the scratch copy stays behind.
  m.image.set_Format(pfCustom);
  EXPECT_EQ(failure_of([&] { m.image.Raw_LoadFromFile(m.write(bytes(8, 0))); }), "Invalid pixel format");
  EXPECT_TRUE(file_exists(m.dir.file("temp.raw")));
  EXPECT_EQ(m.image.picture(), before);

  // A usable format again, so the silent cases below depend on the missing file alone.
  m.image.set_Format(pf32bit);
  EXPECT_NO_THROW(m.image.Raw_LoadFromFile(""));
  EXPECT_NO_THROW(m.image.Raw_LoadFromFile(m.dir.file("absent.cmp")));
  EXPECT_EQ(m.image.picture(), before);
}

TEST(Traw_Image, default_scratch_file_lives_in_the_users_cache_folder) {
  temp_dir dir;
  const char* old = std::getenv("XDG_CACHE_HOME");
  // Copied because the pointer from getenv may not survive the setenv below. The old pointer is
  // then used only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CACHE_HOME", dir.path().c_str(), 1);
  Traw_Image image;
  image.set_Format(pf32bit);
  image.set_raw_width(1);
  image.set_raw_height(1);
  EXPECT_EQ(image.scratch_path(), dir.path() + "/navareo/temp.raw");
  // Nothing in the test creates the navareo folder, so the image code has to make it before the
  // scratch file can be written.
  image.Raw_LoadFromFile(dir.write("m.raw", {1, 2, 3, 4}));
  EXPECT_EQ(image.picture().pixel(0, 0), qRgb(3, 2, 1));
  EXPECT_FALSE(file_exists(dir.path() + "/navareo/temp.raw"));
  // Puts the environment back for later tests. A variable that was unset is removed, since setting
  // it to an empty text would not be the same.
  if (old)
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

TEST(Traw_Image, picture_files_are_read_by_their_extension) {
  temp_dir dir;
  Traw_Image image;
  image.set_auto_size(true);
  QImage source = solid(300, 200, QColor(10, 200, 30));
  // Marks the far corner, which shows that the picture was neither cropped nor scaled.
  source.setPixel(299, 199, qRgb(1, 2, 3));
  ASSERT_TRUE(source.save(QString::fromStdString(dir.file("big.bmp")), "BMP"));
  // The extension is in capitals and must still be recognised.
  ASSERT_TRUE(solid(16, 16, Qt::yellow).save(QString::fromStdString(dir.file("small.PNG")), "PNG"));
  // Valid PNG data under a .bmp name. The extension decides the reader, so this has to fail and
  // not be detected from its content.
  ASSERT_TRUE(solid(4, 4, Qt::red).save(QString::fromStdString(dir.file("png-inside.bmp")), "PNG"));
  dir.write("broken.bmp", {'B', 'M', 1, 2, 3});
  dir.write("map.xyz", {1, 2, 3});
  dir.write("noext", {1, 2, 3});

  image.load_picture_file(dir.file("big.bmp"));
  EXPECT_EQ(image.picture().size(), QSize(300, 200));  // unscaled
  EXPECT_EQ(image.size(), QSize(300, 200));
  EXPECT_EQ(image.picture().pixel(299, 199), qRgb(1, 2, 3));
  image.load_picture_file(dir.file("small.PNG"));
  EXPECT_EQ(image.picture().pixel(0, 0), QColor(Qt::yellow).rgb());
  // The last good picture; each failing load below must leave it as it is.
  const QImage kept = image.picture();

  struct bad {
    std::string name;
    std::string message_start;
  };
  for (const bad& b :
       std::vector<bad>{{"map.xyz", "Unknown picture file extension (.xyz)"},
                        {"noext", "Unknown picture file extension ()"},
                        {"broken.bmp", "Cannot read picture " + dir.file("broken.bmp")},
                        {"png-inside.bmp", "Cannot read picture " + dir.file("png-inside.bmp")},
                        {"absent.bmp", "Cannot open file " + dir.file("absent.bmp")}}) {
    const std::string message = failure_of([&] { image.load_picture_file(dir.file(b.name)); });
    // Only the start is compared, because a message may go on with a reason.
    EXPECT_EQ(message.substr(0, b.message_start.size()), b.message_start) << message;
    EXPECT_EQ(image.picture(), kept) << b.name;
  }
}

}  // namespace
