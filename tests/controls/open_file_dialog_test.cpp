// The Open dialog's exact file names: a name that is not UTF-8 reaches Qt
// with U+FFFD for its odd bytes, and the dialog finds the file's own bytes
// again, also below a folder named so; where two names read the same it
// takes neither.
#include "controls/open_file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTimer>

#include "support/temp_dir.h"

namespace navareo {
namespace {

QString shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

TEST(exact_local_path, finds_the_bytes_behind_a_lossy_name) {
  testing::temp_dir dir;
  const std::string odd_folder = dir.file("\xe9t\xe9");
  ASSERT_EQ(::mkdir(odd_folder.c_str(), 0700), 0);
  const std::string ff_fe = odd_folder + "/\xff\xfe.cmp";
  dir.write("\xe9t\xe9/\xff\xfe.cmp", {1});
  dir.write("plain.cmp", {1});
  // "\xff" and "\xfe" alone both read as one U+FFFD.
  dir.write("\xff.bmp", {1});
  dir.write("\xfe.bmp", {1});
  ASSERT_NE(shown(ff_fe).toStdString(), ff_fe);  // Qt's name is lossy

  struct row {
    const char* what;
    QString name;
    std::optional<std::string> bytes;
  };
  const row rows[] = {
      {"UTF-8 names as they are", shown(dir.file("plain.cmp")), dir.file("plain.cmp")},
      {"odd bytes in the folder and the file", shown(ff_fe), ff_fe},
      {"two names that read the same", shown(dir.file("\xff.bmp")), std::nullopt},
      {"no such file", shown(dir.file("gone.cmp")), std::nullopt},
      {"a relative name", QStringLiteral("plain.cmp"), std::nullopt},
  };
  for (const row& r : rows) EXPECT_EQ(exact_local_path(r.name), r.bytes) << r.what;
}

TEST(exact_file_dialog, accepts_a_file_named_in_bytes_and_hands_them_back) {
  testing::temp_dir dir;
  const std::string file = dir.write("\xff\xfe.cmp", {1});
  exact_file_dialog dialog(nullptr, QStringLiteral("*.cmp(*.cmp)"));
  dialog.setDirectory(shown(dir.path()));
  // The name as the dialog's list and field show it.
  dialog.selectFile(shown(file));
  QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.chosen(), file);
}

}  // namespace
}  // namespace navareo
