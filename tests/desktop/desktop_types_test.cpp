// The image types of the menu entry, against a MIME database built the way an installation
// builds it: the system's definitions with ours merged in by update-mime-database. Every sample
// image must be of a type that the entry opens, whatever its name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/desktop_entry.h"

namespace {

class DesktopTypesTest : public ::testing::Test {
  protected:
    // Builds the database once, before any QMimeDatabase of this process reads the folders.
    static void SetUpTestSuite() {
        data = std::make_unique<QTemporaryDir>();
        const QString packages = data->filePath("share/mime/packages");
        QDir().mkpath(packages);
        QFile::copy(OXVIEW_SOURCE_DIR "/desktop/oxview-mime.xml", packages + "/oxview.xml");
        const QString tool = QStandardPaths::findExecutable("update-mime-database");
        if (tool.isEmpty()) return;
        QProcess update;
        update.start(tool, {data->filePath("share/mime")});
        built = update.waitForFinished(60000) && update.exitStatus() == QProcess::NormalExit &&
                update.exitCode() == 0;
        const QByteArray system = qEnvironmentVariableIsEmpty("XDG_DATA_DIRS")
                                      ? QByteArray("/usr/local/share:/usr/share")
                                      : qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", data->filePath("share").toUtf8() + ':' + system);
        qputenv("XDG_DATA_HOME", data->filePath("nothing").toUtf8());
    }
    static void TearDownTestSuite() { data.reset(); }

    void SetUp() override {
        if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
            GTEST_SKIP() << "update-mime-database (shared-mime-info) is not installed";
        ASSERT_TRUE(built) << "update-mime-database refused our definitions";
        entryTypes = oxtest::desktopEntryValues("MimeType");
        ASSERT_FALSE(entryTypes.isEmpty());
    }

    // Whether the entry lists `type` by its name or by one of its aliases.
    bool entryOpens(const QMimeType& type) const {
        if (entryTypes.contains(type.name())) return true;
        for (const QString& alias : type.aliases())
            if (entryTypes.contains(alias)) return true;
        return false;
    }

    // A copy whose name has no extension, so that only its bytes can tell its type.
    static QString copyWithoutName(const QString& file, const QString& into) {
        const QString copy = into + "/" + QFileInfo(file).fileName().replace(u'.', u'-');
        QFile::copy(file, copy);
        return copy;
    }

    static inline std::unique_ptr<QTemporaryDir> data;
    static inline bool built = false;
    QStringList entryTypes;
    QMimeDatabase db;
};

TEST_F(DesktopTypesTest, EveryTypeOfTheEntryIsKnown) {
    for (const QString& name : entryTypes)
        EXPECT_TRUE(db.mimeTypeForName(name).isValid()) << name.toStdString();
    for (const char* ours : {"image/x-pcpaint-pic", "image/x-dcx"})
        EXPECT_TRUE(entryTypes.contains(ours)) << ours;
}

TEST_F(DesktopTypesTest, EverySampleIsATypeTheEntryOpensByNameAndByContent) {
    QTemporaryDir unnamed;
    const QFileInfoList samples = QDir(OXVIEW_SOURCE_DIR "/samples").entryInfoList(QDir::Files);
    ASSERT_GE(samples.size(), 7);
    for (const QFileInfo& sample : samples) {
        SCOPED_TRACE(sample.fileName().toStdString());
        const QMimeType byName = db.mimeTypeForFile(sample.filePath());
        EXPECT_TRUE(entryOpens(byName)) << byName.name().toStdString();
        const QMimeType byContent =
            db.mimeTypeForFile(copyWithoutName(sample.filePath(), unnamed.path()));
        EXPECT_TRUE(entryOpens(byContent)) << byContent.name().toStdString();
        EXPECT_EQ(byContent.name().toStdString(), byName.name().toStdString());
    }
}

// PIC files of the older short header have no mark beyond the common word 0x1234; their name
// tells them. Other files that begin with that word are not taken for pictures.
TEST_F(DesktopTypesTest, ShortHeaderPicturesAreKnownByNameAndTheBareWordIsNoPicture) {
    const QString old = OXVIEW_SOURCE_DIR "/tests/fixtures/pic/old_header_cga.pic";
    EXPECT_EQ(db.mimeTypeForFile(old).name(), "image/x-pcpaint-pic");

    QTemporaryDir dir;
    QFile data(dir.filePath("measurements"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray::fromHex("34121500") + QByteArray(60, '\x07'));
    data.close();
    EXPECT_NE(db.mimeTypeForFile(data.fileName()).name(), "image/x-pcpaint-pic");
}

}  // namespace
