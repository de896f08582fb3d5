// TDemo1AboutBox, the about box: the product image above the program's contact lines and an
// "Ok" button that closes it. The frame runs it modally (oxplatform::runModal) and frees it.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace oxprefs {
struct DisplayStyle;
}

namespace oxim {
class TOrvexV;
}

namespace oxintro {

class TDemo1AboutBox : public QDialog {
    Q_OBJECT
  public:
    // `programTitle` is the caption; the box is styled with `style`. It centres itself on the
    // screen whatever `parent` is.
    TDemo1AboutBox(const QString& programTitle, const oxprefs::DisplayStyle& style,
                   QWidget* parent = nullptr);

    oxim::TOrvexV* OrvexV1;
    QFrame* Panel2;
    QPushButton* OkButton;
    // The seven contact lines, one under the other, centred.
    QLabel* Label1;

  private:
    void FormCreate(const QString& programTitle, const oxprefs::DisplayStyle& style);
    void OkButtonClick();
};

}  // namespace oxintro
