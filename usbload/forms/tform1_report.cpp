// "Печать" and the diagram of the main window.
#include "platform/report/previewwindow.h"
#include "usbload/forms/tform1.h"
#include "usbload/forms/tform5.h"
#include "usbload/forms/usbloadreport.h"

namespace usbload {

using platform::report::PreviewWindow;

namespace {

// The diagram window: made with the first diagram, then shown again for every row.
TForm5& Form5Of(TForm1& form) {
    auto* diagram = form.findChild<TForm5*>(QString(), Qt::FindDirectChildrenOnly);
    return diagram ? *diagram : *new TForm5(&form);
}

} // namespace

// "Печать"
// The preview window of frxReport1: made by the first "Печать", then reused. It follows the table:
// a download, another archive file or a deleted row prepare the report again.
void TForm1::ToolButton6Click() {
    PreviewWindow::present(
        *this, QStringLiteral("ЗОРБЕЛ.04"),
        [] { return platform::report::previewExporters(frxReport1Exports()); }, table(),
        [this] {
            UsbloadReport report;
            report.PrepareDataSet(table(), archive().ProtocolMajor);
            return report.PrepareReport();
        });
}

// The hidden toolbar button: exactly as "Печать".
void TForm1::ToolButton5Click() {
    ToolButton6Click();
}

// "Диаграмма измерений", a double click on a row, the Enter key: the diagram of the current row.
// The titles row, and a row without its record, have no diagram.
void TForm1::StringGrid1DblClick() {
    const int row = currentRow();
    const std::optional<MeasurementRecord> record =
        row > 0 ? archive().record(static_cast<std::size_t>(row - 1)) : std::nullopt;
    if (!record)
        return;
    TForm5& diagram = Form5Of(*this);
    diagram.FillDiagram(*record, archive().cellNumber(static_cast<std::size_t>(row - 1)),
                        table().text(row, 1));
    diagram.ShowModal();
}

} // namespace usbload
