// "Предварительный просмотр", "Печать" and "Экспорт в Excel" of the main window: the report of the
// current tab, prepared anew for every command from the rows the tab shows, in its order.
#include "comload/forms/comloadreport.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/app/application.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportpainter.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QIcon>
#include <QStyle>

namespace comload {

using namespace platform::report;

namespace {

const QString kPreviewCaption = QStringLiteral("Предварительный просмотр");

// The preview window: made by the first preview, then reused; it opens maximised. It is modal,
// prints on the default printer without a dialog and has the buttons "Помощь" and "Закрыть".
PreviewWindow& previewOf(TForm1& form) {
    if (auto* preview = form.findChild<PreviewWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return *preview;
    auto* preview = new PreviewWindow(&form);
    preview->setWindowTitle(kPreviewCaption);
    preview->setWindowModality(Qt::ApplicationModal);
    preview->setPrintWithoutDialog(true);
    preview->addCommand(QStringLiteral("Помощь"), form.N23->icon(), [&form] { form.N23Click(); });
    preview->addCommand(QStringLiteral("Закрыть"),
                        preview->style()->standardIcon(QStyle::SP_DialogCloseButton),
                        [preview] { preview->close(); });
    return *preview;
}

// The report of the current tab as it shows its rows now.
PreparedReport currentReport(TForm1& form) {
    return prepareTabReport(form.Dbf1, form.model(form.currentTab()));
}

} // namespace

// "Предварительный просмотр": the reports of the ЗОРБЕЛ.03 and .02 tabs open at whole-page zoom;
// those of the ЗОРБЕЛ.01 tabs at 100 % with the export buttons as "save" and the box "Найти".
void TForm1::ToolButton4Click() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || !tab)
        return;
    PreviewWindow& preview = previewOf(*this);
    const bool zorb01 = tab == 3 || tab == 4;
    preview.setExporters(zorb01 ? previewExporters(reportExports(tab))
                                : std::vector<PreviewWindow::Exporter>{});
    preview.setFindVisible(zorb01);
    preview.setReport(currentReport(*this));
    if (zorb01)
        preview.setZoom(1.0);
    else
        preview.setFit(PreviewWindow::Fit::WholePage);
    platform::app::ShowMaximised(preview);
    preview.raise();
    preview.activateWindow();
}

// "Печать": every page on the default printer, without a dialog; nothing without a printer.
void TForm1::ToolButton5Click() {
    if (!Dbf1.isOpen() || !currentTab())
        return;
    if (printOnDefaultPrinter(currentReport(*this), QStringLiteral("ЗОРБЕЛ")) ==
        PrintOutcome::Failed)
        platform::ui::fail(this, QStringLiteral("Не удалось напечатать отчет."));
}

// "Экспорт в Excel", context "Экспорт"
void TForm1::Excel1Click() {
    exp2excel();
}

// The workbook of the current tab's report, then opened by the desktop's spreadsheet program.
void TForm1::exp2excel() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || !tab)
        return;
    const PreparedReport report = currentReport(*this);
    const ReportExports exports = reportExports(tab);
    const std::optional<QString> path = askExportFile(this, exports, excelExport());
    if (!path || path->isEmpty())
        return;
    if (!saveReport(this, *path, report, exports, excelExport()))
        return;
    if (!platform::ui::dialogs().openDocument(*path))
        platform::ui::fail(this, QStringLiteral("Файл %1 не удалось открыть.").arg(*path));
}

} // namespace comload
