// The document's map picture as a QImage and back: what the map box shows,
// and what a picture file or the built-in picture gives the document.
#pragma once

#include <QImage>

#include "document/map_document.h"

namespace navareo {

map_picture picture_of_image(const QImage& image);
// Premultiplied ARGB32, a copy of the pixels.
QImage image_of_picture(const map_picture& picture);

}  // namespace navareo
