#pragma once
// The download dialog "Прием данных", the window's face of the download sequence
// (usbload/session/downloadsequence.h), which the device worker runs on its own thread: the
// dialog opens once the instrument is open, shows its identification (protocol version and record
// count) and then empties the main table's rows; on "Скачать" the worker reads every record into
// an archive of its own, which the main window takes (DownloadHost::acceptDownloadedArchive) only
// when the download has completed. A failed download, and closing the dialog without one, show
// the main table's rows again. The dialog is modal and keeps its event loop running: the labels,
// the progress bar and status panel 0 follow the worker as it goes.
//
// The buttons show what can be done next: neither while the instrument is asked (no transaction
// can be cancelled), "Скачать" only for an identified instrument whose version the program reads,
// and after a download that stopped "Скачать снова" (when trying again can help) and "Закрыть";
// the status label then says that the download stopped and why.

#include <QDialog>
#include <QElapsedTimer>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace usbload {

class DeviceWorker;
class DownloadHost;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(DeviceWorker& device, DownloadHost& host, QWidget* parent = nullptr);
    ~TForm2() override;

    // "Скачать архив": runs the sequence and returns when it has ended. The main window takes no
    // input meanwhile: the dialog and the boxes are modal, and before the dialog opens and after
    // it closed only the worker's reports are handled.
    void Execute();
    // Starts the sequence and returns at once; ended() tells its end.
    bool Start();
    // The window closes: a running sequence ends, a download before its next cell, and the dialog
    // closes without an archive.
    void Abandon();
    // The sequence has ended or waits for the user.
    bool idle() const { return !running_ || awaiting_; }
    bool running() const { return running_; }

    void FormShow();     // the instrument is open: the dialog opens for its identification
    void Button1Click(); // "Скачать"
    void Button2Click(); // "Отмена"
    void done(int result) override;

    // Components.
    QLabel* Label1 = nullptr; // "Статус:"
    QLabel* Label8 = nullptr; // status value
    QLabel* Label2 = nullptr; // "Тип прибора:"
    QLabel* Label5 = nullptr; // instrument type
    QLabel* Label3 = nullptr; // "Версия:"
    QLabel* Label6 = nullptr; // protocol version
    QLabel* Label4 = nullptr; // "Количество измерений:"
    QLabel* Label7 = nullptr; // archive size
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr; // "Скачать", after a stopped download "Скачать снова"
    QPushButton* Button2 = nullptr; // "Отмена", after a failure "Закрыть"

signals:
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectWorker();
    void setButtons(const QString& download, bool downloadEnabled, const QString& close);
    void setLabel(QLabel* label, const QString& text);
    void showProgress(int position);
    void moveProgressBar();
    // The user's turn: the worker waits for "Скачать" or for the dialog to close.
    void awaitUser();

    DeviceWorker& device_;
    DownloadHost& host_;
    bool running_ = false;        // the sequence runs
    bool awaiting_ = false;       // the worker waits for the user
    bool busy_ = false;           // the dialog is open and the worker asks the instrument
    std::optional<int> progress_; // a step the bar does not show yet
    QElapsedTimer progressMoved_;
};

} // namespace usbload
