#include "select_window_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/message_seam.h"
#include "prefs/display_style.h"

namespace oxapp {

SelectWindowDialog::SelectWindowDialog(const QStringList& captions, const QList<int>& tags,
                                       int current, const oxprefs::DisplayStyle& style,
                                       QWidget* parent)
    : QDialog(parent), tags_(tags) {
    setObjectName("SelectWindow");
    setWindowTitle(QStringLiteral("Select Window"));
    auto* label = new QLabel(QStringLiteral("&Select Window:"), this);
    WindowList = new QListWidget(this);
    WindowList->setObjectName("WindowList");
    WindowList->addItems(captions);
    WindowList->setCurrentRow(std::max(current, 0));
    label->setBuddy(WindowList);
    WindowList->setAccessibleName(QStringLiteral("Select Window"));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(WindowList, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(WindowList, 1);
    layout->addWidget(Buttons);
    oxprefs::ApplyDisplayStyle(this, style);
    resize(sizeHint().expandedTo(QSize(480, 360)));
}

std::optional<int> SelectWindowDialog::choose(const QStringList& captions, const QList<int>& tags,
                                              int current, const oxprefs::DisplayStyle& style,
                                              QWidget* parent) {
    SelectWindowDialog dialog(captions, tags, current, style, parent);
    if (oxplatform::runModal(&dialog) != QDialog::Accepted) return std::nullopt;
    const int row = dialog.WindowList->currentRow();
    if (row < 0 || row >= dialog.tags_.size()) return std::nullopt;
    return dialog.tags_[row];
}

}  // namespace oxapp
