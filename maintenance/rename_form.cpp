#include "rename_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_transfer.h"
#include "platform/message_seam.h"
#include "platform/screen_place.h"

namespace oxmaintenance {

namespace {

constexpr int kClientWidth = 241;
constexpr int kClientHeight = 85;
constexpr int kNameWidth = 101;
// Wide enough to show a long name whole, within reason; longer ones scroll in the field.
constexpr int kWidestName = 360;

}  // namespace

TRenameForm::TRenameForm(const QString& name, QWidget* parent)
    : QDialog(parent, oxplatform::kDialogBorder) {
    setObjectName("RenameForm");
    setWindowTitle("Rename File");

    Label1 = new QLabel("New File Name:", this);
    Label1->setObjectName("Label1");
    NewName = new QLineEdit(name, this);
    NewName->setObjectName("NewName");
    NewName->setMinimumWidth(
        qBound(kNameWidth, NewName->fontMetrics().horizontalAdvance(name + "MM"), kWidestName));
    // The label names the field for screen readers, as it does on the screen.
    Label1->setBuddy(NewName);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    BitBtn1 = new QPushButton("Cancel", this);
    BitBtn1->setObjectName("BitBtn1");
    connect(OKBtn, &QPushButton::clicked, this, &TRenameForm::OKBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // The stored arrangement (label and field on one line, the buttons under them), grown with
    // the fonts rather than cutting their texts.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 16, 20, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(NewName, 0, 1);
    grid->addWidget(OKBtn, 1, 0, Qt::AlignLeft);
    grid->addWidget(BitBtn1, 1, 1, Qt::AlignLeft);
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));

    NewName->selectAll();
    NewName->setFocus();
    oxplatform::centreOnScreen(this);
}

std::optional<QString> TRenameForm::run() {
    if (oxplatform::runModal(this) != QDialog::Accepted) return std::nullopt;
    return NewName->text();
}

void TRenameForm::OKBtnClick() {
    const QString problem = oxplatform::fileNameProblem(NewName->text());
    if (problem.isEmpty()) {
        accept();
        return;
    }
    oxplatform::showMessage(this, windowTitle(), problem, oxplatform::MessageButtons::Ok,
                            oxplatform::MessageIcon::Warning);
    NewName->selectAll();
    NewName->setFocus();
}

}  // namespace oxmaintenance
