#pragma once
// The about box: the program's name, version and purpose.

#include <QDialog>

class QLabel;

namespace diskview {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
};

extern TForm5* Form5; // the one about box, while it exists

} // namespace diskview
