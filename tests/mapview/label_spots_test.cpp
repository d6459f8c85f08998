#include "mapview/label_spots.h"

#include <gtest/gtest.h>

namespace navareo {
namespace {

TEST(label_spots, a_place_is_taken_once_and_overlaps_are_refused_across_strips) {
  label_spots spots(0, 100);
  EXPECT_TRUE(spots.take({10, 10, 30, 13}));
  struct case_row {
    label_box box;
    bool free;
  };
  const case_row cases[] = {
      {{10, 10, 30, 13}, false},  // the same place
      {{39, 22, 5, 5}, false},    // its last pixel
      {{40, 10, 5, 5}, true},     // just right of it
      {{10, 23, 30, 13}, true},   // just below it, in the next strip
      {{0, 0, 11, 11}, false},    // over its first pixel from above
      {{0, 95, 20, 40}, true},    // past the bottom of the picture
      {{0, 120, 20, 4}, false},   // under the one before, below the picture
      {{5, 5, 0, 4}, false},      // no pixels
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.x << "," << c.box.y << " " << c.box.w << "x" << c.box.h);
    EXPECT_EQ(spots.take(c.box), c.free);
  }
  EXPECT_TRUE(spots.taken_at(39, 22));
  EXPECT_FALSE(spots.taken_at(40, 22));
  EXPECT_FALSE(spots.taken_at(5, -1));
}

}  // namespace
}  // namespace navareo
