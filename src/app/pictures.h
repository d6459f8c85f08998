// The program's own pictures: the window icon, the button glyphs, the map
// picture shown at start and the pictures of the About and help tabs. They are
// compiled into the program (resources/pictures.qrc) and drawn by
// resources/make_pictures. The main window and the About/help tabs call these.
//
// Glyphs have no alpha: their top-left pixel holds a colour that appears
// nowhere else in the glyph, and the glyph button paints its face colour in
// its place. The banner and the wrench have a transparent ground.
#pragma once

#include <QIcon>
#include <QImage>

namespace navareo {

QImage folder_glyph();  // 16x16, "Open"
QImage disc_glyph();    // 14x12, "save"
QImage up_glyph();      // 10x12, "up"
QImage down_glyph();    // 10x12, "down"
QImage cross_glyph();   // 16x16, "delete"

// 256x256 top-down city map, one pixel per block, 24-bit colour (Format_RGB888).
QImage builtin_map_picture();

QImage banner_picture();   // 190x71, About tab, transparent
QImage skyline_picture();  // 64x64, About tab: the city at night under a full moon
QImage wrench_picture();   // 68x85, help tab, transparent

// The program icon, 32x32 and 64x64: the same skyline.
QIcon program_icon();

// Makes the compiled-in files reachable under ":/navareo/" (the pictures and
// NEWS.md, the change history). The functions above call it themselves; anything else that
// reads those files directly calls it first. Safe to call again.
void register_pictures();

}  // namespace navareo
