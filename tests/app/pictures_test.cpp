/*
 * Checks the sizes, colours and transparency of the pictures the program makes for itself. The
 * size test and the glyph test walk one shared table of maker functions and call each maker
 * afresh, so no image passes from one test to another. The glyph test runs a flood fill over the
 * small pictures, and the remaining tests look at the map, the two see-through pictures and the
 * icon directly.
 */
#include "app/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <functional>
#include <vector>

namespace {

struct picture_case {
  const char* name;
  std::function<QImage()> make;
  int width, height;
};

const std::vector<picture_case>& all_pictures() {
  // Built on first use and kept for the run, so the returned reference stays valid. It holds
  // functions and not images, so nothing is drawn before a test calls make.
  static const std::vector<picture_case> cases = {
      {"folder", navareo::folder_glyph, 16, 16},
      {"disc", navareo::disc_glyph, 14, 12},
      {"up", navareo::up_glyph, 10, 12},
      {"down", navareo::down_glyph, 10, 12},
      {"cross", navareo::cross_glyph, 16, 16},
      {"map", navareo::builtin_map_picture, 256, 256},
      {"banner", navareo::banner_picture, 190, 71},
      {"skyline", navareo::skyline_picture, 64, 64},
      {"wrench", navareo::wrench_picture, 68, 85},
  };
  return cases;
}

TEST(pictures, each_has_its_size) {
  for (const picture_case& c : all_pictures()) {
    const QImage img = c.make();
    EXPECT_FALSE(img.isNull()) << c.name;
    EXPECT_EQ(img.size(), QSize(c.width, c.height)) << c.name;
  }
}

// The glyph button paints its face over every pixel of the top-left pixel's
// colour. That colour must be the ground only: every pixel of it has to be
// reachable from the edge through pixels of the same colour, or a part of the
// drawing itself would vanish.
TEST(pictures, glyph_see_through_colour_is_only_the_ground) {
  for (const picture_case& c : all_pictures()) {
    if (c.width > 16) continue;  // the glyphs
    const QImage img = c.make();
    ASSERT_FALSE(img.isNull()) << c.name;
    EXPECT_FALSE(img.hasAlphaChannel()) << c.name;
    const QRgb ground = img.pixel(0, 0);
    const int w = img.width(), h = img.height();
    // One char per pixel, at y * w + x. A vector<bool> would not do, as the loop takes a char& to
    // an entry.
    std::vector<char> seen(std::size_t(w * h), 0);
    std::vector<QPoint> todo;
    for (int x = 0; x < w; ++x) todo.insert(todo.end(), {QPoint(x, 0), QPoint(x, h - 1)});
    for (int y = 0; y < h; ++y) todo.insert(todo.end(), {QPoint(0, y), QPoint(w - 1, y)});
    while (!todo.empty()) {
      const QPoint p = todo.back();
      todo.pop_back();
      // Neighbours are pushed unchecked, such as -1, 0 from the left edge, so this test must come
      // before seen or the image is read.
      if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h) continue;
      char& s = seen[std::size_t(p.y() * w + p.x())];
      // A pixel already marked is skipped, so corners pushed twice do no harm and the loop ends.
      if (s || img.pixel(p) != ground) continue;
      s = 1;
      // Sides but not corners: ground that touches the rest just diagonally counts as enclosed.
      todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    int drawn = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (img.pixel(x, y) != ground) {
          ++drawn;
          continue;
        }
        EXPECT_TRUE(seen[std::size_t(y * w + x)])
            << c.name << ": see-through pixel inside the drawing at " << x << "," << y;
      }
    // More than a quarter must be drawn: at least 31 of the 120 pixels of a 10 by 12 glyph.
    EXPECT_GT(drawn, w * h / 4) << c.name << " is mostly empty";
  }
}

TEST(pictures, map_is_24_bit_and_not_blank) {
  const QImage map = navareo::builtin_map_picture();
  EXPECT_EQ(map.format(), QImage::Format_RGB888);
  EXPECT_EQ(map.depth(), 24);
  EXPECT_GT(map.convertToFormat(QImage::Format_Indexed8).colorCount(), 8);
}

TEST(pictures, banner_and_wrench_stand_on_a_transparent_ground) {
  for (const QImage& img : {navareo::banner_picture(), navareo::wrench_picture()}) {
    // Without an alpha channel a pixel reads as fully opaque, so this is settled before the
    // corners are looked at.
    ASSERT_TRUE(img.hasAlphaChannel());
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255);
  }
}

// QImage's == is false when the formats differ, so both sides are brought to one format before the
// large icon is compared.
TEST(pictures, program_icon_has_both_sizes) {
  const QIcon icon = navareo::program_icon();
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(64, 64)));
  EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
  // The About tab's skyline is the large icon.
  EXPECT_EQ(icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            navareo::skyline_picture().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace
