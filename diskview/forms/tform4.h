#pragma once
// The connection guide: four steps, each a text and an animated picture, from connecting the
// cable to the menu item that reads the archive. The third step shows the disk as the desktop
// shows it: Windows asks how the disk is to be used, a Linux desktop mounts it under
// /media/<user>/ and shows it in the file manager. "Больше не показывать" keeps the guide from
// opening at the next start.

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QMovie;
class QPlainTextEdit;
class QPushButton;

namespace diskview {

struct GuideStep {
    const char* text; // the lines of its text box
    const char* picture;
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSteps = 4;

    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void FormShow();
    void SpeedButton1Click(); // "Далее" / "Закрыть"
    void CheckBox1Click();    // "Больше не показывать"

    int step() const { return x; }
    // The file of the picture shown, or empty when it could not be loaded.
    QString pictureFile() const;

    QLabel* Image1 = nullptr; // the animated picture of the step
    QLabel* Image2 = nullptr; // the logo
    QPushButton* SpeedButton1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStep(int step);

    const std::array<GuideStep, kSteps> steps_;
    std::array<QPlainTextEdit*, kSteps> memos_{};
    QMovie* movie_ = nullptr;
    int x = 0; // the current step, 0 to 3
};

extern TForm4* Form4; // the one connection guide, while it exists

// The guide's steps on a Windows desktop, or on another (the third step differs).
std::array<GuideStep, TForm4::kSteps> GuideSteps(bool windowsDesktop);

} // namespace diskview
