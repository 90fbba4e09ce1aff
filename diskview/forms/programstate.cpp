/*
 * Defines the program-wide values the windows share, with their starting values.
 */
#include "diskview/forms/programstate.h"

namespace diskview {

int SelectedRow = 0;
int ImpactCount = 0;
int DiagramSource = kDiagramSourceNone;
QString StartFlag;

} // namespace diskview
