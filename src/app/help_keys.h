// F1 anywhere in the program: the manual's chapter of the screen that has
// the focus, scrolled to the section of the focused field.
#pragma once

#include <QString>

class QWidget;

namespace mw::app {

// Installed once on the application; F1 then opens the help window.
void InstallHelpKey();

// The chapter file for the screen that holds widget (walking up its
// parents), and the chapter's section for the field: the heading that
// matches its label or the title of its group; "" when none.
struct HelpPlace {
  QString chapter;
  QString section;
};
HelpPlace HelpPlaceFor(QWidget* widget);

// The manual's chapter of a screen by the screen's object name, "" for none.
QString ChapterOfScreen(const QString& object_name);

}  // namespace mw::app
