// "Предварительный просмотр", "Печать" and "Экспорт в Excel" of the main window: the report of the
// current tab, prepared anew for every command from the rows the tab shows, in its order.
#include "comload/core/generations.h"
#include "comload/forms/comloadreport.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/app/application.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportpainter.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QDir>
#include <QIcon>

namespace comload {

using namespace platform::report;

namespace {

const QString kPreviewCaption = QStringLiteral("Предварительный просмотр");

// The preview window: made by the first preview, then reused; it opens maximised. It is modal,
// prints on the default printer without a dialog and has the button "Помощь" (before the
// preview's own "Закрыть").
PreviewWindow& previewOf(TForm1& form) {
    if (auto* preview = form.findChild<PreviewWindow*>(QString(), Qt::FindDirectChildrenOnly))
        return *preview;
    auto* preview = new PreviewWindow(&form);
    preview->setWindowTitle(kPreviewCaption);
    preview->setWindowModality(Qt::ApplicationModal);
    preview->setPrintWithoutDialog(true);
    preview->setErrorCaption(kErrorCaption);
    preview->addCommand(QStringLiteral("Помощь"), form.N23->icon(), [&form] { form.N23Click(); });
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
    const Generation* generation = generationOfTab(tab);
    const bool fullSize = generation && generation->previewAtFullSize;
    preview.setExporters(fullSize ? previewExporters(reportExports(tab))
                                  : std::vector<PreviewWindow::Exporter>{});
    preview.setFindVisible(fullSize);
    preview.setReport(currentReport(*this));
    if (fullSize)
        preview.setZoom(1.0);
    else
        preview.setFit(PreviewWindow::Fit::WholePage);
    platform::app::ShowMaximised(preview);
    preview.raise();
    preview.activateWindow();
}

// "Печать": every page on the default printer, without a dialog; without a printer a box says so.
void TForm1::ToolButton5Click() {
    if (!Dbf1.isOpen() || !currentTab())
        return;
    printOnDefaultPrinter(this, currentReport(*this), QStringLiteral("ЗОРБЕЛ"), kErrorCaption);
}

// "Экспорт в Excel", context "Экспорт"
void TForm1::Excel1Click() {
    exp2excel();
}

// The workbook of the current tab's report in the format of the filter chosen, then opened by the
// desktop's spreadsheet program. A desktop without one gets the saved file named.
void TForm1::exp2excel() {
    const int tab = currentTab();
    if (!Dbf1.isOpen() || !tab)
        return;
    const PreparedReport report = currentReport(*this);
    const ReportExports exports = reportExports(tab);
    const std::optional<ExportTarget> target = askExportFile(this, exports, excelExport());
    if (!target || !saveReport(this, *target, report, exports))
        return;
    if (!platform::ui::dialogs().openDocument(target->path))
        platform::ui::inform(this, QStringLiteral("Файл сохранен: %1. Не найдена программа, "
                                                  "которая открывает такие файлы.")
                                       .arg(QDir::toNativeSeparators(target->path)));
}

} // namespace comload
