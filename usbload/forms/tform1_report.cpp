// "Печать" and the diagram of the main window. To be filled in with the report and the diagram
// window; until then the commands do nothing.
#include "usbload/forms/tform1.h"

namespace usbload {

// "Печать"
void TForm1::ToolButton6Click() {}

// The hidden toolbar button: exactly as "Печать".
void TForm1::ToolButton5Click() {
    ToolButton6Click();
}

// "Диаграмма измерений", a double click on a row, the Enter key: the diagram of the current row.
void TForm1::StringGrid1DblClick() {}

} // namespace usbload
