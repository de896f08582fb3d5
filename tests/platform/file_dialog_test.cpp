// The program's file dialogs on a real temporary folder, offscreen: the filter's masks matched
// as the file list matches them, and the questions asked through the message seam before a
// file is chosen.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTest>
#include <vector>

#include "platform/message_seam.h"
#include "support/test_images.h"

namespace {

using oxplatform::FileDialog;
using oxplatform::FileDialogSetup;
using oxplatform::MessageAnswer;

// Runs real dialogs with nobody at the screen. The message responder notes each question and gives
// back `answer`, and the modal hook, set in choose(), plays the user's part in the dialog.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = QString::fromStdString(dir.path().string());
        oxplatform::setMessageResponder([this](const oxplatform::MessageRecord& m) {
            asked.push_back(m.text);
            return answer;
        });
    }
    void TearDown() override {
        // Both functions refer to this fixture or to a call that has ended, so they are taken out
        // before the fixture goes.
        oxplatform::setMessageResponder(nullptr);
        oxplatform::setModalHook(nullptr);
    }
    // Makes a file of one byte and returns its full path, for the cases that type it into the
    // dialog.
    QString touch(const QString& name) {
        oxtest::writeFile((root + "/" + name).toStdString(), {0});
        return root + "/" + name;
    }
    // The files the dialog lists, once it has read all `count` entries of the folder.
    QStringList listed(FileDialog& dialog, int count) {
        // The proxy model does the filtering, so its source still counts every file. That is how
        // the wait below can expect five while three are listed.
        auto* files = qobject_cast<QFileSystemModel*>(dialog.proxyModel()->sourceModel());
        EXPECT_TRUE(files);
        if (!files) return {};
        const QModelIndex folder = files->index(root);
        // QFileSystemModel reads a folder in the background and its rows arrive later. Reading the
        // list at once could find it empty or half filled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) == count; }, 5000));
        // An index belongs to one model, so the folder's index has to be mapped before the proxy's
        // rows can be counted.
        const QModelIndex shown = dialog.proxyModel()->mapFromSource(folder);
        QStringList names;
        for (int row = 0; row < dialog.proxyModel()->rowCount(shown); ++row)
            names << dialog.proxyModel()->index(row, 0, shown).data().toString();
        // Puts the names in plain code order, capitals first, so the result does not depend on how
        // the dialog sorts: "README" comes before "lower.sld".
        names.sort();
        return names;
    }
    // Runs a dialog for `setup` in which `name` is typed and accepted; answers what it chose.
    std::optional<QString> choose(const FileDialogSetup& setup, const QString& name) {
        oxplatform::setModalHook([&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            dialog->selectFile(name);
            d->accept();
            // After a refused name or the answer No the dialog is still open. Rejecting it lets
            // chooseFile() return, and the result is then empty.
            if (d->isVisible()) d->reject();
        });
        return oxplatform::chooseFile(nullptr, setup);
    }

    oxtest::TempDir dir;
    QString root;
    std::vector<QString> asked;
    MessageAnswer answer = MessageAnswer::Yes;
};

TEST_F(FileDialogTest, FilterEntriesListTheirMasksWhateverTheLetterCase) {
    for (const char* name : {"lower.sld", "upper.SLD", "notes.txt", "README", "show.sldx"})
        touch(name);
    FileDialogSetup setup;
    setup.folder = root;
    setup.filter = "Slide Show Files (*.SLD)|*.SLD|All Files (*.*)|*.*";
    FileDialog dialog(nullptr, setup);
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Slide Show Files (*.SLD)", "All Files (*.*)"}));
    EXPECT_EQ(dialog.Mask(), "*.SLD");
    // A three-letter extension takes the longer ones that begin with it, as in the file list.
    EXPECT_EQ(listed(dialog, 5), (QStringList{"lower.sld", "show.sldx", "upper.SLD"}));
    // The mask is changed in the open dialog, so the same list must follow it and show the two
    // files left out before.
    dialog.selectNameFilter("All Files (*.*)");
    EXPECT_EQ(dialog.Mask(), "*.*");
    EXPECT_EQ(listed(dialog, 5),
              (QStringList{"README", "lower.sld", "notes.txt", "show.sldx", "upper.SLD"}));
}

TEST_F(FileDialogTest, TheQuestionsComeBeforeAFileIsChosen) {
    const QString there = touch("there.SLD");
    FileDialogSetup save;
    save.folder = root;
    save.saving = true;
    save.defaultSuffix = "SLD";
    // Both questions are switched on in one setup. Which one is asked depends on whether the typed
    // file exists, so `save` serves four cases.
    save.confirmOverwrite = true;
    save.confirmCreate = true;
    FileDialogSetup open;
    open.folder = root;
    struct Case {
        const char* name;
        // A reference, so the setups above must outlive the table.
        const FileDialogSetup& setup;
        QString typed;
        MessageAnswer answer;
        std::optional<QString> chosen;
        QString question;  // empty: none
    };
    // Choosing a file does not make it: after "create, yes" the next case types the same name and
    // is again told that it does not exist. Each question names the file without its folder, and
    // with the suffix already added.
    const Case cases[] = {
        {"replace, yes", save, there, MessageAnswer::Yes, there,
         "there.SLD already exists.\nDo you want to replace it?"},
        {"replace, no", save, there, MessageAnswer::No, std::nullopt,
         "there.SLD already exists.\nDo you want to replace it?"},
        {"create, yes, the suffix added", save, root + "/new", MessageAnswer::Yes,
         root + "/new.SLD", "new.SLD\nThis file does not exist.\nDo you want to create it?"},
        {"create, no", save, root + "/new", MessageAnswer::No, std::nullopt,
         "new.SLD\nThis file does not exist.\nDo you want to create it?"},
        {"open, there", open, there, MessageAnswer::Ok, there, ""},
        {"open, missing", open, root + "/gone.SLD", MessageAnswer::Ok, std::nullopt,
         "gone.SLD\nFile not found.\nPlease check the file name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since the check is that exactly one question, or none, was asked.
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(choose(c.setup, c.typed), c.chosen);
        if (c.question.isEmpty())
            EXPECT_TRUE(asked.empty());
        else
            EXPECT_EQ(asked, std::vector<QString>{c.question});
    }
}

}  // namespace
