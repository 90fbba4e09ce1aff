#pragma once
// Program-wide values shared by the main window and the diagram and A,P windows.

#include <QString>

namespace diskview {

extern int SelectedRow;   // row of the table whose diagram or A,P table is shown
extern int ImpactCount;   // number of single values the diagram draws
extern int DiagramSource; // 0 none, 1 main table, 2 individual table
extern QString StartFlag; // the settings value "Start": "1" offer the guide, "2" never again

inline constexpr int kDiagramSourceNone = 0;
inline constexpr int kDiagramSourceMain = 1;
inline constexpr int kDiagramSourceIndividual = 2;

} // namespace diskview
