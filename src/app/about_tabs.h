// The "About" and "help !" tabs of the main window: the program's title, the
// maker's notice, the web and mail links and the change history on one, the
// help text on the other. TEditor hands each function its (empty) tab sheet
// once, while it builds the window; the tabs carry no editor command.
//
// The web address, the mail address and the notice are settings of the build
// (NAVAREO_WEB_ADDRESS, NAVAREO_MAIL_ADDRESS, NAVAREO_NOTICE); the change
// history is the project's NEWS.md, compiled into the program.
#pragma once

#include <QString>

class QWidget;

namespace navareo {

// Fills tab_sheet with `aboutbox` and its children. The clicks of `Label_url`
// and `Label_mail` are bound here to Label_urlClick and Label_mailClick.
void build_about_tab(QWidget* tab_sheet);

// Fills tab_sheet with `ScrollBox2`, `Panel_text` and the help labels.
void build_help_tab(QWidget* tab_sheet);

// Open the web page, or a new mail to the maker, with the desktop's default
// handler (never through a shell). A failure to open is not reported.
void Label_urlClick();
void Label_mailClick();

QString web_address();
QString mail_address();
QString maker_notice();

// The texts of `Label_about` and `Label4`: one line per text line, each
// ending with one blank, lines separated by "\n".
QString about_title_text();
QString history_text();
// The history from the text of NEWS.md: "history : ", an empty line, then a
// block per release heading ("## 0.1.0 (unreleased)"): the heading's text,
// the lines of its entries as the file breaks them, and an empty line.
QString history_from_news(const QString& news);

}  // namespace navareo
