#pragma once
// The about box "О программе": the program's name, version and purpose.

#include <QDialog>

class QLabel;

namespace usbload {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    QLabel* Label1 = nullptr; // the name, large
    QLabel* Label2 = nullptr; // the version
    QLabel* Label3 = nullptr; // what the program does
};

} // namespace usbload
