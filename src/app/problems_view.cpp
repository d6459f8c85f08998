/*
 * Keeps a dock's list of findings in step with the document's rows. Changes arrive in
 * document_changed, which passes on only some kinds and arranges a refresh, either queued for the
 * event loop or delayed by the settle_ timer. refresh works the findings out again, hands them to
 * the model and puts the current line back. Row k of the model stands for entry k of
 * problems_.findings(), so the two must be replaced together: refresh and choose use a list row as
 * an index into the findings.
 */
#include "app/problems_view.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "document/map_document.h"

namespace navareo {

// The lines of the list, taken from the findings when they change.
class problems_model : public QAbstractListModel {
 public:
  explicit problems_model(QObject* parent) : QAbstractListModel(parent) {}

  // Replaces every line in one model reset. A reset drops the view's current line and selection,
  // which is why refresh sets them again.
  void take(const std::vector<finding>& findings) {
    beginResetModel();
    lines_.clear();
    errors_.clear();
    for (const finding& f : findings) {
      lines_.push_back(QString::fromStdString(problem_line(f)));
      errors_.push_back(f.level == severity::error);
    }
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto at = static_cast<std::size_t>(index.row());
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        return lines_[at];
      case Qt::DecorationRole:
        return QApplication::style()->standardIcon(errors_[at] ? QStyle::SP_MessageBoxCritical
                                                               : QStyle::SP_MessageBoxWarning);
      default:
        return {};
    }
  }

 private:
  std::vector<QString> lines_;
  // Same length and order as lines_: true gives the error icon, false the warning icon.
  std::vector<bool> errors_;
};

namespace {

// What stays the same about a finding while its rows and counts change: its
// kind, and for an fxt number with several names, the number.
std::string key_of(const finding& f) {
  std::string key = check_name(f.kind);
  // A message of the form "A has B" adds "A" to the key; without " has " the whole message is
  // added.
  if (f.kind == check_kind::fxt_conflict) key += f.message.substr(0, f.message.find(" has "));
  return key;
}

}  // namespace

problems_view::problems_view(map_document& document, QWidget* parent)
    : QDockWidget(QStringLiteral("Problems"), parent), document_(document) {
  setObjectName(QStringLiteral("problems_dock"));
  model_ = new problems_model(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("problems_list"));
  list_->setModel(model_);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setTextElideMode(Qt::ElideRight);
  const int icon = list_->style()->pixelMetric(QStyle::PM_SmallIconSize);
  list_->setIconSize(QSize(icon, icon));
  setWidget(list_);
  // A click chooses; so do Enter and, where the style wants it, a double-click.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
  connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) { shown_changed(shown); });
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(settle_ms);
  connect(settle_, &QTimer::timeout, this, [this] { refresh(); });
  subscription_ = document_.subscribe([this](const document_change& c) { document_changed(c); });
}

problems_view::~problems_view() = default;

QString problems_view::counts_text() const {
  if (!shown_) return {};
  return QString::fromStdString(problem_counts_text(problems_.errors(), problems_.warnings()));
}

void problems_view::shown_changed(bool shown) {
  // Shown again, itself or with its window: the list catches up.
  if (shown) {
    // Set before refresh, which returns at once while showing() is false.
    shown_ = true;
    refresh();
    return;
  }
  if (!shown_) return;
  shown_ = false;
  // Closed: nothing kept, nothing worked out until it is shown again.
  settle_->stop();
  // Findings and model are emptied together, so no list row is left without its finding.
  problems_.forget();
  model_->take({});
  if (on_counts_changed) on_counts_changed();
}

bool problems_view::waiting_for_pause() const { return settle_->isActive(); }

bool problems_view::showing() const { return shown_ && isVisible(); }

void problems_view::document_changed(const document_change& change) {
  using k = table_change::kind;
  // Null when the change is not one to the table; then only file_opened goes further.
  const table_change* c = table_change_of(change);
  if (c) {
    switch (c->what) {
      case k::inserted:
      case k::removed:
      case k::row_changed:
      case k::captions_set:
      case k::redraw_resumed:
        break;
      default:
        return;
    }
  } else if (!std::holds_alternative<file_opened>(change)) {
    return;
  }
  if (!showing()) return;
  // With the limit at 20000, a table of 20001 rows waits for the timer and one of 20000 does not.
  // file_opened leaves c null, so it skips the wait at any size.
  if (c && document_.table().count() > rows_followed_at_once) {
    settle_->start();  // again from the start at each edit
    return;
  }
  // A command may change many rows; the list follows once it is done.
  if (refresh_pending_) return;
  refresh_pending_ = true;
  // Runs from the event loop, and the flag lets all edits before then share one refresh. As this
  // is the context object, Qt drops the call if the view is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        refresh_pending_ = false;
        refresh();
      },
      Qt::QueuedConnection);
}

void problems_view::refresh() {
  if (!showing() || document_.state().loading) return;
  // The key must be read before update changes the findings. With no current line, row() is -1 and
  // current stays empty.
  std::optional<std::string> current;
  const int at = list_->currentIndex().row();
  if (at >= 0 && static_cast<std::size_t>(at) < problems_.findings().size())
    current = key_of(problems_.findings()[static_cast<std::size_t>(at)]);
  // Stays false if update throws before returning, so the model is then left as it was.
  bool changed = false;
  document_.reporter().run_guarded(
      [&] { changed = problems_.update(document_.analysis(), document_.table()); });
  if (!changed) return;
  model_->take(problems_.findings());
  // The line that was current stays current, wherever it went.
  if (current) {
    const auto& found = problems_.findings();
    for (std::size_t k = 0; k < found.size(); ++k)
      if (key_of(found[k]) == *current) {
        // Setting the current index emits neither clicked nor activated, so this does not run
        // choose. The first finding with the same key is taken.
        list_->selectionModel()->setCurrentIndex(model_->index(static_cast<int>(k)),
                                                 QItemSelectionModel::ClearAndSelect);
        break;
      }
  }
  if (on_counts_changed) on_counts_changed();
}

void problems_view::choose(int index) {
  // An invalid index has row -1, which is turned away here.
  if (index < 0 || static_cast<std::size_t>(index) >= problems_.findings().size()) return;
  // A copy, so it stays whole even if the findings are replaced during the calls below.
  const finding f = problems_.findings()[static_cast<std::size_t>(index)];
  if (f.rows.empty()) {
    if (f.kind == check_kind::uncovered_blocks) document_.show_first_uncovered_block();
    return;
  }
  document_.reporter().run_guarded([&] {
    document_.select_rows(f.rows);
    document_.show_rows(f.rows, true);
  });
}

}  // namespace navareo
