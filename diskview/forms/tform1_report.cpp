// "Отчет", "PDF" and "CSV" of the main window.
#include "diskview/forms/tform1.h"

namespace diskview {

void TForm1::N6Click() {}  // "Отчет"
void TForm1::PDF1Click() {} // "PDF"
void TForm1::CSV1Click() {} // "CSV"

} // namespace diskview
