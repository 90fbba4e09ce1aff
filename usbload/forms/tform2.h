#pragma once
// The download dialog "Прием данных": reads the protocol version and the record count when it
// opens and then empties the main table's rows, and on "Скачать" reads every record into an
// archive of its own, which the main window takes (DownloadHost::acceptDownloadedArchive) only
// when the download has completed. A failed download, and closing the dialog without one, show
// the main table's rows again. The download blocks the user's input, but the labels and status
// panel 0 are repainted at every step, and the progress bar as often as a person sees it move.
//
// The buttons show what can be done next: "Скачать" only for an identified instrument whose
// version the program reads, neither button while the cells are read, and after a download that
// stopped "Скачать снова" (when trying again can help) and "Закрыть"; the status label then says
// that the download stopped and why.

#include "usbload/link/commands.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace usbload {

class DownloadHost;
class HidTransport;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(HidTransport& link, DownloadHost& host, QWidget* parent = nullptr);
    ~TForm2() override;

    void FormShow();     // the dialog has opened: identify the instrument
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class View;

    void setButtons(const QString& download, bool downloadEnabled, const QString& close);

    HidTransport& link_;
    // The labels, the progress bar and status panel 0 as a download sees them.
    std::unique_ptr<View> view_;
    // Read when the dialog last opened; a download keeps records of its major.
    ProtocolVersion version_;
    bool downloading_ = false;
};

} // namespace usbload
