#pragma once
// The download dialog "Передача данных": identifies a ЗОРБЕЛ.01, .02 or .03 on a serial port
// (searching the ports when the one at start does not open), receives its flash image and shows
// the progress of the three archive sections. Modal; no close button: it ends through "Cancel" or
// the protocol. Accepted means image() holds a complete download.

#include "comload/session/receivesession.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace comload {

class TForm2 : public QDialog, private ReceiveView {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    const InstrumentImage& image() const { return session.image(); }

    void FormShow();                                     // the dialog has opened
    void Timer1Timer() { session.Timer1Timer(); }        // the answer timer expired
    bool Com_Connect() { return session.Com_Connect(); } // the port probe
    void CommPortDriver1ReceiveData(const QByteArray& chunk) {
        session.CommPortDriver1ReceiveData(chunk);
    }
    void Button1Click(); // "Cancel"
    void FormClose();    // the dialog closes

    ReceiveSession session;

    // Components.
    QLabel* Label1 = nullptr; // status text
    QLabel* Label2 = nullptr; // "Архив базовых"
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label3 = nullptr; // "Архив индивидуальных"
    QProgressBar* ProgressBar2 = nullptr;
    QLabel* Label4 = nullptr; // "СКО индивидуальных зависимостей"
    QProgressBar* ProgressBar3 = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Информация"
    QLabel* Label5 = nullptr;       // "Тип прибора:"
    QLabel* Label8 = nullptr;       // instrument type
    QLabel* Label6 = nullptr;       // "Версия ПО:"
    QLabel* Label9 = nullptr;       // software version
    QLabel* Label7 = nullptr;       // "Количество записей:"
    QLabel* Label10 = nullptr;      // record counts
    QLabel* Label11 = nullptr;      // port search
    QCheckBox* CheckBox1 = nullptr; // "Сохранить двоичный файл", hidden
    QPushButton* Button1 = nullptr; // "Cancel"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape is "Cancel"
    void done(int result) override;

private:
    void ShowStatus(const QString& text) override;
    void ShowSearch(const QString& text) override;
    void ShowProgress(int bar, int position) override;
    void ShowBars(int count) override;
    void ShowInstrument(const QString& type, const QString& version) override;
    void ShowCount(const QString& text) override;
    void ShowError(const QString& text, const QString& caption) override;
    void Finish(bool ok) override;
    bool SaveImage();
};

} // namespace comload
