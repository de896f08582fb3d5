#include "select_entry_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/message_seam.h"

namespace oxplatform {

SelectEntryDialog::SelectEntryDialog(const QString& title, const QStringList& captions, int current,
                                     const std::function<void(QWidget*)>& style, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString(title).remove(u' '));
    setWindowTitle(title);
    auto* label = new QLabel(u'&' + title + u':', this);
    EntryList = new QListWidget(this);
    EntryList->setObjectName("EntryList");
    EntryList->addItems(captions);
    EntryList->setCurrentRow(std::max(current, 0));
    label->setBuddy(EntryList);
    EntryList->setAccessibleName(title);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(EntryList, &QListWidget::itemActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(EntryList, 1);
    layout->addWidget(Buttons);
    if (style) style(this);
    resize(sizeHint().expandedTo(QSize(480, 360)));
}

std::optional<int> SelectEntryDialog::choose(const QString& title, const QStringList& captions,
                                             int current, QWidget* parent,
                                             const std::function<void(QWidget*)>& style) {
    SelectEntryDialog dialog(title, captions, current, style, parent);
    if (runModal(&dialog) != QDialog::Accepted) return std::nullopt;
    const int row = dialog.EntryList->currentRow();
    if (row < 0 || row >= captions.size()) return std::nullopt;
    return row;
}

}  // namespace oxplatform
