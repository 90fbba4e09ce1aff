// The small windows opened from the main window: about box, diagram and A,P table.
#include "diskview/forms/tform1.h"

namespace diskview {

void TForm1::N12Click() {}           // "О программе"
void TForm1::NextGrid62DblClick() {} // double click in the main table
void TForm1::NextGrid61DblClick() {} // double click in the individual table

} // namespace diskview
