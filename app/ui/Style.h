// The "CornflowerBlue Expressive" look: Fusion with a cornflower-blue palette
// and a few style-sheet touches for the tool bar, splitters and status bar.
#pragma once

class QApplication;

namespace corvane {

void ApplyCornflowerStyle(QApplication& application);

}  // namespace corvane
