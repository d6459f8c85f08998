// How the map window names a row and its area, in its list, its menus, its
// tooltips and on the map.
#pragma once

#include <QString>

#include "areas/area_table.h"

namespace navareo {

QString area_name(const area_row& row);  // the name, from the map's code page
QString row_label(int row);              // "row 1" for the first row

}  // namespace navareo
