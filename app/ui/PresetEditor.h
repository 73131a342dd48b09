// The "Preset Editor" dialog: the list of presets, which one is the default
// (run by a click on the "Quick Action" button), and adding, editing and
// deleting presets. Every change is saved to the presets file at once.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;

namespace corvane {

class IWindowServices;
class TActionPresetStore;

class TFrmPresetEditor : public QDialog {
    Q_OBJECT

public:
    TFrmPresetEditor(QWidget* parent, IWindowServices& services, TActionPresetStore& store);

    static void ExecuteEditor(QWidget* parent, IWindowServices& services, TActionPresetStore& store);

private:
    void Fill(const QString& selected);
    QString SelectedName() const;
    void UpdateDefaultBox();
    void chkDefaultClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void Save();

    IWindowServices& FServices;
    TActionPresetStore& FStore;
    QListWidget* lbPresets;
    QCheckBox* chkDefault;
};

}  // namespace corvane
