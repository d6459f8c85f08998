/*
 * Turns a row's caption into display text and its zero-based index into a label.
 */
#include "app/area_names.h"

#include "base/cp1250.h"

namespace navareo {

QString area_name(const area_row& row) { return QString::fromStdString(utf8_from_cp1250(row.caption)); }
QString row_label(int row) { return QStringLiteral("row %1").arg(row + 1); }

}  // namespace navareo
