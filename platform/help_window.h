// The program's help engine: the help file beside the program, shown in a help window of its
// own with its topics and its keyword index.
//
// The help file is HTML. A topic is an element with an `id` ("contents", "Orvex", "License"
// ...); it is shown alone, and links of the form "#id" lead to other topics. A topic element's
// `data-index` attribute lists its index keywords, separated by ";". Comments are not read.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QListWidgetItem;
class QTextBrowser;
class QUrl;

namespace oxplatform {

struct HelpTopic {
    QString id;
    QString title;  // the text of its first heading, or its id when it has none
    QString html;   // the element with its content
};

struct HelpIndexEntry {
    QString keyword;
    QString topicId;
};

struct HelpFile {
    QString title;                // the document's title, or the file's name without one
    QList<HelpTopic> topics;      // in file order
    QList<HelpIndexEntry> index;  // sorted by keyword, ASCII letter case ignored

    const HelpTopic* topic(const QString& id) const;
};

// Reads and parses the help file. A file that cannot be read, or that has no "contents" topic,
// answers nothing and puts the reason in `error`.
std::optional<HelpFile> readHelpFile(const QString& path, QString* error);

class HelpWindow;

// The program's help engine: its one help window, made on first use. The main frame holds it;
// tests make their own. User-interface thread only.
class HelpEngine {
  public:
    HelpEngine() = default;
    HelpEngine(const HelpEngine&) = delete;
    HelpEngine& operator=(const HelpEngine&) = delete;
    // The window goes with the engine.
    ~HelpEngine();

    // Reads `helpFile` and answers the help window showing it, made on first use and the same
    // window later (with the file read again). A file that cannot be read gives the message box
    // "Cannot open the help file <path>: <reason>" through the message seam (over `owner`,
    // captioned with the application's display name) and answers nullptr; a window that exists
    // already is left as it is.
    HelpWindow* open(const QString& helpFile, QWidget* owner = nullptr);
    // The help window, or nullptr while there is none.
    HelpWindow* window() const;

  private:
    QPointer<HelpWindow> window_;
};

// The help engine's window. It is a top-level window of its own, so that it stays usable while
// modal windows run; it lives as long as its engine (or until it is deleted).
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // Shows the topic and brings the window to the front. An unknown topic shows "contents"
    // and then says, through the message seam, that the topic was not found.
    void showTopic(const QString& id);
    // Shows the index narrowed to the keywords that begin with `partialKey` (ASCII letter case
    // ignored; empty: all of them), the key in the key field, and brings the window to the
    // front. Typing in the key field narrows the list; Enter there opens the selected entry's
    // topic (the first one while none is selected), as do Enter and a double-click in the list.
    void showIndex(const QString& partialKey);

    // Returns to the topic shown before the current one (the "Back" button, Alt+Left); nothing
    // happens when there is none. Topics that a re-read file no longer holds are passed over.
    // Esc closes the window.
    void goBack();

    QString currentTopic() const { return currentTopic_; }
    QPushButton* backButton() const { return backButton_; }
    QLineEdit* keyField() const { return keyField_; }
    QListWidget* indexList() const { return indexList_; }
    QTextBrowser* browser() const { return browser_; }

  private:
    friend class HelpEngine;
    explicit HelpWindow(HelpFile file);
    void setFile(HelpFile file);
    void showTopicPage(const HelpTopic& topic);
    // Shows `topic`, remembering the topic it replaces for goBack().
    void moveToTopic(const HelpTopic& topic);
    void fillIndex(const QString& partialKey);
    void openEntry(QListWidgetItem* item);
    void openSelectedEntry();
    void followLink(const QUrl& url);
    void bringToFront();

    HelpFile file_;
    QString currentTopic_;
    QStringList previousTopics_;  // the most recent last
    QPushButton* backButton_;
    QLineEdit* keyField_;
    QListWidget* indexList_;
    QTextBrowser* browser_;
};

}  // namespace oxplatform
