/*
 * Sets the look of the whole application in three steps: it sets the Fusion style if Qt can create
 * it, then a light blue palette, then a style sheet that restyles the main toolbar, splitter
 * handles, status bar, header sections and the file table by their object names. Widgets that the
 * style sheet does not name take their colours from the palette alone.
 */
#include "app/ui/Style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace corvane {

namespace {

const QColor kCornflower(100, 149, 237);
const QColor kSelection(58, 130, 246);

QPalette CornflowerPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(238, 243, 252));
    palette.setColor(QPalette::WindowText, QColor(28, 36, 52));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
    palette.setColor(QPalette::ToolTipText, QColor(28, 36, 52));
    palette.setColor(QPalette::PlaceholderText, QColor(128, 138, 160));
    palette.setColor(QPalette::Text, QColor(28, 36, 52));
    palette.setColor(QPalette::Button, QColor(222, 231, 249));
    palette.setColor(QPalette::ButtonText, QColor(28, 36, 52));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(250, 252, 255));
    palette.setColor(QPalette::Midlight, QColor(214, 225, 247));
    palette.setColor(QPalette::Mid, QColor(160, 180, 220));
    palette.setColor(QPalette::Dark, QColor(120, 142, 190));
    palette.setColor(QPalette::Shadow, QColor(60, 72, 100));
    // The same selection colour is set for the Inactive group just below, so focused and unfocused
    // lists highlight alike.
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(30, 90, 200));
    palette.setColor(QPalette::LinkVisited, QColor(90, 70, 180));
    // The selection stays visible while the list does not have the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, kSelection);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    // In the Disabled group, text on windows, inputs and buttons turns grey, while its backgrounds
    // keep the active colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(150, 160, 180));
    return palette;
}

// The selectors #tbMain and #lvFiles match widgets by objectName, so they apply only to widgets
// given those names.
const char* kStyleSheet = R"(
QToolBar#tbMain {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fa8f0, stop:1 #5a86dc);
    border: none;
    border-bottom: 1px solid #4a72c4;
    padding: 2px;
    spacing: 2px;
}
QToolBar#tbMain QToolButton {
    color: white;
    border: 1px solid transparent;
    border-radius: 4px;
    padding: 2px;
}
QToolBar#tbMain QToolButton:hover { background: rgba(255, 255, 255, 50); border-color: rgba(255, 255, 255, 90); }
QToolBar#tbMain QToolButton:pressed { background: rgba(20, 40, 110, 70); }
QToolBar#tbMain QToolButton:disabled { color: rgba(255, 255, 255, 120); }
QToolBar#tbMain QToolButton[popupMode="1"] { padding-right: 14px; }
QToolBar#tbMain QToolButton::menu-button {
    border: none;
    border-left: 1px solid rgba(255, 255, 255, 70);
    width: 13px;
}
QToolBar#tbMain::separator { background: rgba(255, 255, 255, 80); width: 1px; margin: 6px 4px; }
QSplitter::handle { background: #d6e2f8; }
QSplitter::handle:hover { background: #6495ed; }
QStatusBar { background: #dde7fa; border-top: 1px solid #b9cbee; }
QStatusBar::item { border: none; }
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f7fd, stop:1 #dfe8f9);
    border: none;
    border-right: 1px solid #c3d2ef;
    border-bottom: 1px solid #a9bfe8;
    padding: 3px 6px;
}
QTableView#lvFiles { border: 1px solid #b9cbee; }
)";

}  // namespace

void ApplyCornflowerStyle(QApplication& application) {
    // When the style cannot be created, the factory returns null and the current style stays.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    // The palette is set before the style sheet; the sheet then overrides colours only for the
    // selectors it names.
    application.setPalette(CornflowerPalette());
    // The sheet is plain ASCII, so reading it as Latin-1 keeps every character.
    application.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

}  // namespace corvane
