/*
 * Shows the map picture in a widget and replaces it from raw rows or a picture file. Both kinds of
 * load end in set_picture, which is reached only after decoding has succeeded, so a failed load
 * keeps the old picture. Painting goes through a cached copy scaled to the device's pixel ratio.
 */
#include "mapview/traw_image.h"

#include <QPaintEvent>
#include <QPainter>

#include "base/file_io.h"
#include "mapview/device_pixels.h"
#include "mapview/raw_qimage.h"

namespace navareo {

Traw_Image::Traw_Image(QWidget* parent) : QWidget(parent) {}

void Traw_Image::set_auto_size(bool on) {
  auto_size_ = on;
  if (auto_size_ && !picture_.isNull()) resize(picture_.size());
}

std::string Traw_Image::scratch_path() const {
  if (!scratch_path_.empty()) return scratch_path_;
  const std::string folder = scratch_dir_path();
  ensure_private_dir(folder);
  return folder + "/temp.raw";
}

void Traw_Image::Raw_LoadFromFile(const std::string& file_name) {
  // Tested before scratch_path is called, which would otherwise create the scratch folder although
  // there is nothing to load.
  if (!file_exists(file_name)) return;
  load_raw_file(file_name, settings_, scratch_path(),
                [this](raw_bitmap&& bitmap) { set_picture(to_qimage(std::move(bitmap))); });
}

void Traw_Image::load_picture_file(const std::string& path) { set_picture(load_picture(path)); }

void Traw_Image::set_picture(const QImage& picture) {
  picture_ = picture;
  device_picture_ = QImage();
  // No device has ratio 0, so the next paint at a ratio other than 1 makes a fresh scaled copy.
  device_picture_ratio_ = 0;
  if (auto_size_) resize(picture_.size());
  update();
}

QSize Traw_Image::sizeHint() const { return picture_.isNull() ? QWidget::sizeHint() : picture_.size(); }

void Traw_Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  // On a scaled desktop each picture pixel (a map block) covers whole device
  // pixels, as the overlay's outlines do, so that they meet exactly.
  const device_frame frame = device_frame_of(painter, picture_.size());
  paint_in_device_pixels(painter, frame);
  painter.drawImage(0, 0, device_picture(frame.ratio));
}

const QImage& Traw_Image::device_picture(qreal ratio) {
  // At ratio 1 the picture itself serves, and no second copy is made.
  if (ratio == 1) return picture_;
  if (device_picture_ratio_ != ratio) {
    device_picture_ = scale_to_device(picture_, ratio);
    device_picture_ratio_ = ratio;
  }
  return device_picture_;
}

}  // namespace navareo
