/*
 * Turns raw bitmaps and picture files into QImages, and paints the map box and the area outlines
 * with QPainter. A raw bitmap's rows already have the layout QImage wants, so to_qimage corrects
 * pixel values in place and then gives the buffer away through adopt; 4-bit rows alone are
 * unpacked into a new image. The box is built in layers, background first, then the picture, then
 * the overlay, which reaches the painter through qpainter_canvas. Failures leave as
 * std::runtime_error carrying the user's message.
 */
#include "mapview/raw_qimage.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/file_io.h"

namespace navareo {
namespace {

using byte_vector = std::vector<std::uint8_t>;

// Gets back the pointer adopt registered, which is the vector object and not its pixel data, so
// one delete frees both.
void free_bits(void* bits) { delete static_cast<byte_vector*>(bits); }

// Hands the bitmap's memory to a QImage, which frees it when the last copy goes.
QImage adopt(raw_bitmap& bitmap, QImage::Format format) {
  // Moving the vector to the heap keeps its buffer at the same address, so no pixel is copied and
  // the data outlives the raw_bitmap. The bitmap is left without bits and its rows must not be
  // read afterwards.
  auto owned = std::make_unique<byte_vector>(std::move(bitmap.bits));
  QImage image(owned->data(), bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.stride), format,
               free_bits, owned.get());
  if (image.isNull()) throw std::runtime_error(out_of_memory_message);
  // Until here the unique_ptr owns the vector and frees it if the throw above happens; from here
  // on free_bits does. Without the release both would delete it.
  owned.release();
  return image;
}

// File words are little-endian; Qt's 16 and 32-bit pixels are in the
// machine's order.
void words_to_host_order(raw_bitmap& b, int bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    // This walks the padding too. Strides are multiples of 4, so steps of 2 or 4 bytes stay in
    // line with the pixels of each row.
    for (std::size_t i = 0; i + static_cast<std::size_t>(bytes) <= b.bits.size();
         i += static_cast<std::size_t>(bytes))
      std::reverse(b.bits.begin() + static_cast<std::ptrdiff_t>(i),
                   b.bits.begin() + static_cast<std::ptrdiff_t>(i) + bytes);
  } else {
    (void)b;
    (void)bytes;
  }
}

// Pixel x comes from byte x / 2, the high nibble for even x: pixel 5 is the low nibble of byte 2.
// The new image has its own row stride, so each output row is looked up with scanLine.
QImage spread_nibbles(const raw_bitmap& b) {
  QImage image(b.width, b.height, QImage::Format_Indexed8);
  if (image.isNull()) throw std::runtime_error(out_of_memory_message);
  image.setColorTable(sixteen_colour_table());
  for (std::int32_t y = 0; y < b.height; ++y) {
    const std::uint8_t* in = b.row(y);
    uchar* out = image.scanLine(y);
    for (std::int32_t x = 0; x < b.width; ++x) {
      const std::uint8_t packed = in[x / 2];
      out[x] = (x % 2 == 0) ? static_cast<uchar>(packed >> 4) : static_cast<uchar>(packed & 0x0F);
    }
  }
  return image;
}

}  // namespace

// The order is the meaning of a 4-bit pixel. White must stay at index 15, because
// make_white_bitmap fills rows with 0xFF, which unpacks to 15 twice.
QList<QRgb> sixteen_colour_table() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QList<QRgb> halftone_colour_table() {
  QList<QRgb> table;
  table.reserve(256);
  // Multiplying before dividing spreads each channel over 0 to 255. Index 182 is 101 101 10 in
  // binary, so red and green are 5 * 255 / 7 = 182 and blue is 2 * 255 / 3 = 170.
  for (int i = 0; i < 256; ++i)
    table.push_back(qRgb((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3));
  return table;
}

// Each case changes pixel values before it calls adopt, since adopt moves the memory out of the
// bitmap.
QImage to_qimage(raw_bitmap&& bitmap) {
  switch (bitmap.format) {
    case pfDevice:
    case pf32bit: {
      words_to_host_order(bitmap, 4);
      // Qt takes the top byte of an RGB32 pixel as alpha in some paths.
      for (std::size_t y = 0; y < static_cast<std::size_t>(bitmap.height); ++y) {
        auto* row = bitmap.row(static_cast<std::int32_t>(y));
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
          std::uint32_t v = 0;
          // Copying with memcpy avoids reading a byte buffer through a 32-bit pointer, which the
          // aliasing rules forbid.
          std::memcpy(&v, row + 4 * x, 4);
          v |= 0xFF000000u;
          std::memcpy(row + 4 * x, &v, 4);
        }
      }
      return adopt(bitmap, QImage::Format_RGB32);
    }
    // BGR888 is defined by byte order, so these rows need no swap on either kind of machine.
    case pf24bit:
      return adopt(bitmap, QImage::Format_BGR888);
    case pf16bit:
      words_to_host_order(bitmap, 2);
      return adopt(bitmap, QImage::Format_RGB16);
    case pf15bit: {
      words_to_host_order(bitmap, 2);
      for (std::int32_t y = 0; y < bitmap.height; ++y) {
        auto* row = bitmap.row(y);
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
          std::uint16_t v = 0;
          std::memcpy(&v, row + 2 * x, 2);
          v &= 0x7FFF;
          std::memcpy(row + 2 * x, &v, 2);
        }
      }
      return adopt(bitmap, QImage::Format_RGB555);
    }
    case pf8bit: {
      QImage image = adopt(bitmap, QImage::Format_Indexed8);
      image.setColorTable(halftone_colour_table());
      return image;
    }
    // Qt has no 4-bit format, so this bitmap is only read and keeps its memory.
    case pf4bit:
      return spread_nibbles(bitmap);
    case pf1bit: {
      QImage image = adopt(bitmap, QImage::Format_Mono);
      image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
      return image;
    }
    case pfCustom:
      break;
  }
  // Reached for pfCustom and for a value outside the enumeration.
  throw std::runtime_error(invalid_pixel_format_message);
}

QImage load_picture(const std::string& path) {
  if (!file_exists(path)) throw std::runtime_error("Cannot open file " + path);
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  // The suffix is what follows the last dot. Lowering it lets MAP.PNG match Qt's lower-case format
  // names.
  const QByteArray kind = QFileInfo(name).suffix().toLower().toUtf8();
  if (kind.isEmpty() || !QImageReader::supportedImageFormats().contains(kind))
    throw std::runtime_error("Unknown picture file extension (" +
                             (kind.isEmpty() ? "" : "." + kind.toStdString()) + ")");
  // Read through our own reader: only a regular file, never waiting on a FIFO.
  const byte_buffer bytes = read_file(path);
  QByteArray content(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // The buffer refers to content rather than copying it, so content has to be declared first and
  // outlive both buffer and reader.
  QBuffer buffer(&content);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, kind);
  // The extension decides: a file whose content is of another kind fails.
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (!reader.read(&image))
    throw std::runtime_error("Cannot read picture " + path + ": " + reader.errorString().toStdString());
  return image;
}

void qpainter_canvas::draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                                   rgb_colour colour) {
  const QColor c = to_qcolor(colour);
  const outline_runs o = outline_pixels(x1, y1, x2, y2);
  // Runs lie inside the box, so they fit an int; filling them whole hits
  // exactly their pixels, whatever the pen's rasterisation rules.
  for (int i = 0; i < o.count; ++i) {
    const pixel_run& r = o.runs[static_cast<std::size_t>(i)];
    // x_last and y_last belong to the run, hence the + 1: a run from 3 to 7 is 5 pixels wide.
    painter_.fillRect(
        QRect(static_cast<int>(r.x_first), static_cast<int>(r.y_first),
              static_cast<int>(r.x_last - r.x_first + 1), static_cast<int>(r.y_last - r.y_first + 1)),
        c);
  }
}

// Here x_end lies one past the run, unlike x_last in draw_outline, so the width needs no + 1.
void qpainter_canvas::draw_outlines(const outline_union& outlines, rgb_colour colour) {
  const QColor c = to_qcolor(colour);
  outlines.for_each_run(
      [&](int y, int x_first, int x_end) { painter_.fillRect(QRect(x_first, y, x_end - x_first, 1), c); });
}

QImage map_box_picture(const QImage& picture, const QColor& background) {
  QImage box(grid_size, grid_size, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, and the picture may be smaller than the box or partly
  // transparent, so the fill has to come first.
  box.fill(background);
  QPainter painter(&box);
  painter.drawImage(0, 0, picture);
  return box;
}

QImage render_map_box(const QImage& picture, const area_table& table, rgb_colour area_colour,
                      rgb_colour selection_colour, const QColor& background) {
  QImage box = map_box_picture(picture, background);
  QPainter painter(&box);
  qpainter_canvas canvas(painter);
  paint_overlay(table, false, area_colour, selection_colour, canvas);
  // Ends the painting explicitly, so that no painter is active on the image when it is returned.
  painter.end();
  return box;
}

}  // namespace navareo
