/*
 * Copies pixels between QImage and map_picture as premultiplied ARGB32, four bytes a pixel, rows
 * packed without gaps.
 */
#include "app/picture_image.h"

namespace navareo {

map_picture picture_of_image(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  map_picture picture;
  picture.width = argb.width();
  picture.height = argb.height();
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    // Goes row by row because a scan line may take more bytes than its pixels need.
    picture.pixels.insert(picture.pixels.end(), line, line + argb.width());
  }
  return picture;
}

QImage image_of_picture(const map_picture& picture) {
  if (picture.pixels.empty()) return {};
  // This constructor only borrows the buffer; copy() gives the result pixels of its own.
  return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                picture.width * 4, QImage::Format_ARGB32_Premultiplied)
      .copy();
}

}  // namespace navareo
