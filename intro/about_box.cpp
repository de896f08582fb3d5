#include "about_box.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "control/orvexv.h"
#include "im_api.h"
#include "platform/screen_place.h"
#include "prefs/display_style.h"

namespace oxintro {

namespace {

constexpr int kClientWidth = 332;
constexpr int kClientHeight = 353;
constexpr int kContactWidth = 290;
constexpr int kContactTop = 41;

constexpr oxim::TAttributesSet kViewAttributes =
    (1 << oxim::sVIEW_SCROLLBARS) | (1 << oxim::sVIEW_PROGRESSIVE) | (1 << oxim::sANTI_ALIAS) |
    (1 << oxim::sDITHER_ENABLE);

const QStringList& contactLines() {
    static const QStringList lines = {
        "OXView Image File Viewer",
        "Version 1.01h, 32-bit",
        "The OXView Project",
        "Web: https://oxview.example.org",
        "E-mail: support@oxview.example.org",
        "Free of charge, without warranty",
        "See Help, License for the terms",
    };
    return lines;
}

}  // namespace

TDemo1AboutBox::TDemo1AboutBox(const QString& programTitle, const oxprefs::DisplayStyle& style,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(kClientWidth, kClientHeight);

    // Built as from a stored layout: the control takes its own buffer when realized.
    OrvexV1 = new oxim::TOrvexV(this);
    OrvexV1->setObjectName("OrvexV1");
    OrvexV1->BeginLoading();
    OrvexV1->setGeometry(0, 0, kClientWidth, 139);
    OrvexV1->setScaling(oxim::sSHRINK_TO_FIT);
    OrvexV1->setAttributes(kViewAttributes);
    OrvexV1->Loaded();

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameStyle(QFrame::NoFrame);
    Panel2->setGeometry(0, 141, kClientWidth, 145);

    OkButton = new QPushButton("Ok", Panel2);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(116, 4, 89, 33);
    QFont bold = OkButton->font();
    bold.setBold(true);
    OkButton->setFont(bold);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TDemo1AboutBox::OkButtonClick);

    Label1 = new QLabel(contactLines().join('\n'), Panel2);
    Label1->setObjectName("Label1");
    Label1->setProperty("autoSize", false);  // a fixed column the lines are centred in
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry((kClientWidth - kContactWidth) / 2, kContactTop, kContactWidth,
                        Panel2->height() - kContactTop);

    FormCreate(programTitle, style);
    oxplatform::centreOnScreen(this);
}

void TDemo1AboutBox::FormCreate(const QString& programTitle, const oxprefs::DisplayStyle& style) {
    setWindowTitle(programTitle);
    oxprefs::ApplyDisplayStyle(this, style);
    OrvexV1->resize(320, OrvexV1->height());
    IM_DefineImageRes(OrvexV1->Buffer(), nullptr, 1024, 1024);
    oxprefs::ApplyDisplayStyle(this, style);
}

void TDemo1AboutBox::OkButtonClick() {
    accept();
}

}  // namespace oxintro
