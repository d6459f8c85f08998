// The map image Image1: a widget that shows a picture unscaled from its
// top-left corner, sizes itself to the picture when asked to, and can replace
// the picture by raw pixel rows read from a file after a fixed-length header
// ("read map", and the end of every "Open") or by a picture file ("bitmap").
// The window creates it with its settings; the overlay widget lies over it.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <string>

#include "mapview/raw_image.h"

namespace navareo {

class Traw_Image : public QWidget {
 public:
  explicit Traw_Image(QWidget* parent = nullptr);

  // The raw-image settings; a setter only stores its value, which the next
  // Raw_LoadFromFile reads. All zero (pfDevice) at creation.
  pixel_format Format() const { return settings_.Format; }
  void set_Format(pixel_format value) { settings_.Format = value; }
  std::int32_t raw_width() const { return settings_.raw_width; }
  void set_raw_width(std::int32_t value) { settings_.raw_width = value; }
  std::int32_t raw_height() const { return settings_.raw_height; }
  void set_raw_height(std::int32_t value) { settings_.raw_height = value; }
  std::int32_t raw_header_size() const { return settings_.raw_header_size; }
  void set_raw_header_size(std::int32_t value) { settings_.raw_header_size = value; }

  // When on, the widget takes the size of every picture it is given.
  bool auto_size() const { return auto_size_; }
  void set_auto_size(bool on);

  // The one scratch file of the raw loads. By default <scratch folder>/temp.raw
  // (the folder is created when missing); tests point it elsewhere.
  std::string scratch_path() const;
  void set_scratch_path(std::string path) { scratch_path_ = std::move(path); }

  // Replaces the picture by the raw image in the file. No file of that name
  // (the empty name included), or a width or height below 1: nothing happens.
  // Any other failure throws std::runtime_error with the user's message and
  // leaves the picture as it was.
  void Raw_LoadFromFile(const std::string& file_name);

  // Replaces the picture by a picture file (see load_picture in raw_qimage.h
  // for the kinds and the messages); a failure throws and keeps the picture.
  void load_picture_file(const std::string& path);

  // The picture is held by value; changing it schedules a redraw.
  void set_picture(const QImage& picture);
  const QImage& picture() const { return picture_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The picture at the device's pixel ratio, made when the ratio or the
  // picture changes.
  const QImage& device_picture(qreal ratio);

  raw_settings settings_;
  bool auto_size_ = false;
  std::string scratch_path_;
  QImage picture_;
  QImage device_picture_;
  qreal device_picture_ratio_ = 0;
};

}  // namespace navareo
