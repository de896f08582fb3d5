#include "help_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "message_seam.h"

namespace oxplatform {

namespace {

// --- Reading the file ------------------------------------------------------------------------

struct Tag {
    qsizetype begin = 0;  // offset of "<"
    qsizetype end = 0;    // offset after ">"
    bool closing = false;
    bool selfClosing = false;
    QString name;  // lower case
    QString attributes;
};

QString withoutComments(const QString& text) {
    // An unclosed comment runs to the end of the file, as in HTML.
    static const QRegularExpression comment("<!--.*?(?:-->|\\z)",
                                            QRegularExpression::DotMatchesEverythingOption);
    QString out = text;
    out.remove(comment);
    return out;
}

QList<Tag> scanTags(const QString& text) {
    static const QRegularExpression tag(
        R"re(<(/?)([A-Za-z][A-Za-z0-9-]*)((?:"[^"]*"|'[^']*'|[^'">])*)>)re");
    QList<Tag> tags;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Tag t;
        t.begin = m.capturedStart();
        t.end = m.capturedEnd();
        t.closing = !m.captured(1).isEmpty();
        t.name = m.captured(2).toLower();
        t.attributes = m.captured(3);
        t.selfClosing = t.attributes.endsWith('/');
        tags.append(t);
    }
    return tags;
}

QString plainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// The value of attribute `name` (entities decoded), or a null string when the tag has none.
QString attribute(const Tag& tag, const QString& name) {
    static const QRegularExpression pair(
        R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))?)re");
    for (auto it = pair.globalMatch(tag.attributes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString raw = m.captured(2) + m.captured(3) + m.captured(4);
        return raw.contains('&') ? QTextDocumentFragment::fromHtml(raw).toPlainText() : raw;
    }
    return {};
}

// The index of the tag that closes tags[open], or -1 when the file never closes it.
qsizetype matchingClose(const QList<Tag>& tags, qsizetype open) {
    int depth = 1;
    for (qsizetype k = open + 1; k < tags.size(); ++k) {
        if (tags[k].name != tags[open].name) continue;
        if (tags[k].closing) {
            if (--depth == 0) return k;
        } else if (!tags[k].selfClosing) {
            ++depth;
        }
    }
    return -1;
}

// The text inside the first element named like `names` between tags `from` and `to`.
QString firstElementText(const QString& text, const QList<Tag>& tags, qsizetype from, qsizetype to,
                         const QStringList& names) {
    for (qsizetype k = from; k < to; ++k) {
        if (tags[k].closing || !names.contains(tags[k].name)) continue;
        const qsizetype close = matchingClose(tags, k);
        if (close < 0) return {};
        return plainText(text.mid(tags[k].end, tags[close].begin - tags[k].end));
    }
    return {};
}

QString foldAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

bool keywordLess(const HelpIndexEntry& a, const HelpIndexEntry& b) {
    return foldAscii(a.keyword) < foldAscii(b.keyword);
}

void addIndexEntries(HelpFile& file, const QString& topicId, const QString& keywords) {
    for (const QString& part : keywords.split(';')) {
        const QString keyword = part.trimmed();
        if (keyword.isEmpty()) continue;
        const bool known = std::any_of(file.index.begin(), file.index.end(), [&](const auto& e) {
            return e.keyword == keyword && e.topicId == topicId;
        });
        if (!known) file.index.append({keyword, topicId});
    }
}

HelpFile parseHelpFile(const QString& source) {
    static const QStringList headings = {"h1", "h2", "h3", "h4", "h5", "h6"};
    const QString text = withoutComments(source);
    const QList<Tag> tags = scanTags(text);
    HelpFile file;
    file.title = firstElementText(text, tags, 0, tags.size(), {"title"});
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (tags[i].closing) continue;
        const QString id = attribute(tags[i], "id");
        if (id.isEmpty()) continue;
        const qsizetype close = tags[i].selfClosing ? i : matchingClose(tags, i);
        const qsizetype end = close < 0 ? text.size() : tags[close].end;
        const qsizetype last = close < 0 ? tags.size() : close;
        HelpTopic topic{id, firstElementText(text, tags, i + 1, last, headings),
                        text.mid(tags[i].begin, end - tags[i].begin)};
        if (topic.title.isEmpty()) topic.title = id;
        file.topics.append(topic);
        addIndexEntries(file, id, attribute(tags[i], "data-index"));
    }
    std::stable_sort(file.index.begin(), file.index.end(), keywordLess);
    return file;
}

// --- The window ------------------------------------------------------------------------------

QString messageCaption() {
    return QGuiApplication::applicationDisplayName();
}

}  // namespace

const HelpTopic* HelpFile::topic(const QString& id) const {
    for (const HelpTopic& t : topics)
        if (t.id == id) return &t;
    return nullptr;
}

std::optional<HelpFile> readHelpFile(const QString& path, QString* error) {
    QFile input(path);
    if (QFileInfo(path).isDir()) {
        if (error) *error = "it is a folder";
        return std::nullopt;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        if (error) *error = input.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        if (error) *error = input.errorString();
        return std::nullopt;
    }
    HelpFile file = parseHelpFile(QString::fromUtf8(bytes));
    if (!file.topic("contents")) {
        if (error) *error = "it has no \"contents\" topic";
        return std::nullopt;
    }
    if (file.title.isEmpty()) file.title = QFileInfo(path).fileName();
    return file;
}

HelpEngine::~HelpEngine() {
    delete window_.data();
}

HelpWindow* HelpEngine::open(const QString& helpFile, QWidget* owner) {
    QString error;
    std::optional<HelpFile> file = readHelpFile(helpFile, &error);
    if (!file) {
        showMessage(owner, messageCaption(), "Cannot open the help file " + helpFile + ": " + error,
                    MessageButtons::Ok, MessageIcon::Error);
        return nullptr;
    }
    if (window_)
        window_->setFile(std::move(*file));
    else
        window_ = new HelpWindow(std::move(*file));
    return window_;
}

HelpWindow* HelpEngine::window() const {
    return window_;
}

HelpWindow::HelpWindow(HelpFile file) : QWidget(nullptr, Qt::Window) {
    backButton_ = new QPushButton("&Back");
    backButton_->setObjectName("backButton");
    backButton_->setToolTip("Back to the topic shown before (Alt+Left)");
    backButton_->setAutoDefault(false);
    backButton_->setEnabled(false);
    keyField_ = new QLineEdit;
    keyField_->setObjectName("keyField");
    keyField_->setPlaceholderText("Keyword");
    indexList_ = new QListWidget;
    indexList_->setObjectName("indexList");
    browser_ = new QTextBrowser;
    browser_->setObjectName("browser");
    browser_->setOpenLinks(false);

    auto* indexPane = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPane);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(keyField_);
    indexLayout->addWidget(indexList_);
    auto* topicPane = new QWidget;
    auto* topicLayout = new QVBoxLayout(topicPane);
    topicLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(backButton_);
    buttonRow->addStretch();
    topicLayout->addLayout(buttonRow);
    topicLayout->addWidget(browser_);
    auto* splitter = new QSplitter;
    splitter->addWidget(indexPane);
    splitter->addWidget(topicPane);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    resize(780, 540);
    splitter->setSizes({220, 560});

    connect(keyField_, &QLineEdit::textChanged, this, &HelpWindow::fillIndex);
    connect(keyField_, &QLineEdit::returnPressed, this, &HelpWindow::openSelectedEntry);
    connect(indexList_, &QListWidget::itemActivated, this, &HelpWindow::openEntry);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(backButton_, &QPushButton::clicked, this, &HelpWindow::goBack);
    // Window-wide, so that they work wherever the focus is, the topic text included (whose own
    // Alt+Left would only walk a history of sources that this window does not use).
    for (const QKeySequence& keys :
         {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &HelpWindow::goBack);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    setFile(std::move(file));
}

void HelpWindow::setFile(HelpFile file) {
    file_ = std::move(file);
    setWindowTitle(file_.title);
    fillIndex(keyField_->text());
    const HelpTopic* shown = file_.topic(currentTopic_);
    showTopicPage(shown ? *shown : *file_.topic("contents"));
}

void HelpWindow::showTopic(const QString& id) {
    const HelpTopic* topic = file_.topic(id);
    moveToTopic(topic ? *topic : *file_.topic("contents"));
    bringToFront();
    if (!topic)
        showMessage(this, messageCaption(), "The help topic \"" + id + "\" was not found.",
                    MessageButtons::Ok, MessageIcon::Warning);
}

void HelpWindow::showTopicPage(const HelpTopic& topic) {
    browser_->setHtml("<html><body>" + topic.html + "</body></html>");
    currentTopic_ = topic.id;
    backButton_->setEnabled(!previousTopics_.isEmpty());
}

void HelpWindow::moveToTopic(const HelpTopic& topic) {
    if (!currentTopic_.isEmpty() && topic.id != currentTopic_)
        previousTopics_.append(currentTopic_);
    showTopicPage(topic);
}

void HelpWindow::goBack() {
    while (!previousTopics_.isEmpty()) {
        const HelpTopic* topic = file_.topic(previousTopics_.takeLast());
        if (!topic || topic->id == currentTopic_) continue;
        showTopicPage(*topic);
        break;
    }
    backButton_->setEnabled(!previousTopics_.isEmpty());
}

void HelpWindow::showIndex(const QString& partialKey) {
    if (keyField_->text() == partialKey)
        fillIndex(partialKey);
    else
        keyField_->setText(partialKey);
    bringToFront();
    keyField_->setFocus();
}

void HelpWindow::fillIndex(const QString& partialKey) {
    indexList_->clear();
    const QString key = foldAscii(partialKey);
    const QList<HelpIndexEntry>& index = file_.index;
    const auto sameKeyword = [&](qsizetype a, qsizetype b) {
        return b >= 0 && b < index.size() &&
               foldAscii(index[a].keyword) == foldAscii(index[b].keyword);
    };
    for (qsizetype i = 0; i < index.size(); ++i) {
        if (!foldAscii(index[i].keyword).startsWith(key)) continue;
        QString text = index[i].keyword;
        // A keyword of several topics names each entry's topic.
        if (sameKeyword(i, i - 1) || sameKeyword(i, i + 1))
            text += " (" + file_.topic(index[i].topicId)->title + ")";
        auto* item = new QListWidgetItem(text, indexList_);
        item->setData(Qt::UserRole, index[i].topicId);
    }
    if (indexList_->count() > 0) indexList_->setCurrentRow(0);
}

void HelpWindow::openEntry(QListWidgetItem* item) {
    if (item) showTopic(item->data(Qt::UserRole).toString());
}

void HelpWindow::openSelectedEntry() {
    QListWidgetItem* item = indexList_->currentItem();
    openEntry(item ? item : indexList_->item(0));
}

void HelpWindow::followLink(const QUrl& url) {
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
        showTopic(url.fragment());
}

void HelpWindow::bringToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

}  // namespace oxplatform
