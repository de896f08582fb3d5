#include "platform/file_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "platform/message_seam.h"

namespace oxplatform {

// Lists folders, and the files that the current masks take.
class FileDialog::MaskProxy : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setMask(const FileMask* mask) {
        mask_ = mask;
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || !mask_) return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || mask_->matches(files->fileName(index));
    }

  private:
    const FileMask* mask_ = nullptr;
};

FileDialog::FileDialog(QWidget* owner, FileDialogSetup setup)
    : QFileDialog(owner), setup_(std::move(setup)) {
    setObjectName("FileDialog");
    // Qt's own dialog in every desktop: the same widgets for every user, for screen readers and
    // for tests; the questions go through the message seam, not through Qt's boxes.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(setup_.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(setup_.saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setWindowTitle(setup_.caption);
    if (!setup_.folder.isEmpty()) setDirectory(setup_.folder);
    setDefaultSuffix(setup_.defaultSuffix);

    QStringList descriptions;
    const QStringList parts = setup_.filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        descriptions << parts[i];
        masks_ << (i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*.*"));
    }
    proxy_ = new MaskProxy(this);
    setProxyModel(proxy_);
    if (!descriptions.isEmpty()) setNameFilters(descriptions);
    // The dialog would read masks out of the descriptions by rules of its own; the masks of the
    // filter string are matched here instead, after the dialog has taken the entry.
    if (auto* types = findChild<QComboBox*>("fileTypeCombo"))
        connect(types, &QComboBox::currentIndexChanged, this, &FileDialog::useFilter);
    useFilter(0);
}

void FileDialog::useFilter(int index) {
    mask_ = FileMask(index >= 0 && index < masks_.size() ? masks_[index] : QStringLiteral("*.*"));
    if (auto* files = findChild<QFileSystemModel*>()) files->setNameFilters({});
    proxy_->setMask(&mask_);
}

void FileDialog::accept() {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return QFileDialog::accept();
    const QFileInfo chosen(files.first());
    // A folder is entered, as the dialog does itself.
    if (chosen.isDir()) return QFileDialog::accept();
    const QString name = chosen.fileName();
    if (!setup_.saving && !chosen.exists()) {
        showMessage(this, windowTitle(),
                    QStringLiteral("%1\nFile not found.\nPlease check the file name.").arg(name),
                    MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    if (setup_.saving && setup_.confirmOverwrite && chosen.exists() &&
        showMessage(this, windowTitle(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name),
                    MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
        return;
    if (setup_.confirmCreate && !chosen.exists() &&
        showMessage(
            this, windowTitle(),
            QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(name),
            MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes)
        return;
    QFileDialog::accept();
}

std::optional<QString> chooseFile(QWidget* owner, const FileDialogSetup& setup) {
    FileDialog dialog(owner, setup);
    if (runModal(&dialog) != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

}  // namespace oxplatform
