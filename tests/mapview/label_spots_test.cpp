#include "mapview/label_spots.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace navareo {
namespace {

// The same places, on a bitmap as wide as the picture and on one so narrow
// that most labels reach past it and are checked by their rectangles.
TEST(label_spots, a_place_is_taken_once_and_overlaps_are_refused_on_and_off_the_bitmap) {
  for (const std::int64_t width : {std::int64_t{4096}, std::int64_t{16}}) {
    SCOPED_TRACE(width);
    label_spots spots(0, 100, width);
    EXPECT_TRUE(spots.take({10, 10, 30, 13}));
    struct case_row {
      label_box box;
      bool free;
    };
    const case_row cases[] = {
        {{10, 10, 30, 13}, false},  // the same place
        {{39, 22, 5, 5}, false},    // its last pixel
        {{40, 10, 5, 5}, true},     // just right of it
        {{10, 23, 30, 13}, true},   // just below it
        {{0, 0, 11, 11}, false},    // over its first pixel from above
        {{0, 95, 20, 40}, true},    // past the bottom of the picture
        {{0, 120, 20, 4}, false},   // under the one before, below the picture
        {{-8, 50, 10, 3}, true},    // past the left edge
        {{-3, 52, 2, 1}, false},    // under that one, left of the picture
        {{5, 5, 0, 4}, false},      // no pixels
    };
    for (const case_row& c : cases) {
      SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y << " " << c.box.w << "x" << c.box.h);
      EXPECT_EQ(spots.take(c.box), c.free);
    }
    EXPECT_TRUE(spots.taken_at(39, 22));
    EXPECT_FALSE(spots.taken_at(40, 22));
    EXPECT_FALSE(spots.taken_at(5, -1));
    EXPECT_TRUE(spots.taken_at(0, 130));
    EXPECT_TRUE(spots.taken_at(-8, 50));
  }
}

}  // namespace
}  // namespace navareo
