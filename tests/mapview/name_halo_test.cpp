// Names over the map: the halo's colour contrasts with the text's, and it
// rings the text so that no pixel of the text touches the picture.
#include "mapview/name_halo.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

namespace navareo {
namespace {

TEST(name_halo, colour_contrasts_with_the_text) {
  const struct {
    QColor text, halo;
  } rows[] = {{QColor(0, 255, 0), Qt::black}, {QColor(255, 255, 255), Qt::black},
              {QColor(255, 0, 0), Qt::white}, {QColor(0, 0, 0), Qt::white},
              {QColor(0, 0, 255), Qt::white}, {QColor(255, 255, 0), Qt::black}};
  for (const auto& r : rows) EXPECT_EQ(halo_colour(r.text), r.halo) << r.text.name().toStdString();
}

TEST(name_halo, text_never_touches_the_picture) {
  const QRgb park = qRgb(40, 160, 40), lime = qRgb(0, 255, 0), black = qRgb(0, 0, 0);
  QImage img(120, 30, QImage::Format_RGB32);
  img.fill(park);
  {
    QPainter p(&img);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    f.setStyleStrategy(QFont::NoAntialias);  // every pixel is text, halo or park
    p.setFont(f);
    draw_haloed_text(p, QPointF(5, 20), QStringLiteral("Central Park"), QColor(lime));
  }
  int text = 0, halo = 0;
  for (int y = 1; y < img.height() - 1; ++y)
    for (int x = 1; x < img.width() - 1; ++x) {
      const QRgb c = img.pixel(x, y);
      text += c == lime;
      halo += c == black;
      if (c != lime) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) ASSERT_NE(img.pixel(x + dx, y + dy), park) << x << "," << y;
    }
  EXPECT_GT(text, 40);
  EXPECT_GT(halo, text);
}

}  // namespace
}  // namespace navareo
