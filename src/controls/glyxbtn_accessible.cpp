/*
 * Tells screen readers about a TGlyxbtn. Once the factory is installed, Qt calls it when an
 * object's interface is first asked for, and the interface it returns reads the button's current
 * values on each query, so it keeps no copy that could go stale.
 */
#include "controls/glyxbtn_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

#include "controls/glyxbtn.h"

namespace navareo {

namespace {

class glyxbtn_accessible : public QAccessibleWidget {
 public:
  explicit glyxbtn_accessible(TGlyxbtn* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->Caption();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // With down true, a checkbox reports checked and a plain button pressed, never both from here.
    if (button()->checkbox()) {
      s.checkable = true;
      s.checked = button()->down();
    } else {
      s.pressed = button()->down();
    }
    // Enabled is the button's own flag and leaves the widget enabled, so the base state would miss
    // it.
    if (!button()->Enabled()) s.disabled = true;
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // A screen reader's press is a click like a mouse's: a failure in OnClick
    // is reported, never thrown back into Qt.
    if (action == pressAction())
      button()->run_reporting_failures([this] { button()->Click(); });
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  // The cast holds because the constructor takes only a TGlyxbtn.
  TGlyxbtn* button() const { return static_cast<TGlyxbtn*>(widget()); }
};

QAccessibleInterface* glyxbtn_factory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(TGlyxbtn::staticMetaObject.className()))
    if (auto* button = qobject_cast<TGlyxbtn*>(object)) return new glyxbtn_accessible(button);
  // Null lets Qt go on to other factories.
  return nullptr;
}

}  // namespace

void install_glyxbtn_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(glyxbtn_factory);
    return true;
  }();
  (void)installed;
}

}  // namespace navareo
