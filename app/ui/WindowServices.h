// What the main window asks of the user and the desktop: message boxes, text
// and folder questions, the picture chooser and opening a file with its player. An interface, so the
// window's tests answer the questions themselves instead of blocking on a
// modal box.
#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The answer to "save the unsaved edits?" when leaving them.
enum class TSaveChoice { Save, Discard, Cancel };

class IWindowServices {
public:
    virtual ~IWindowServices() = default;

    virtual void Information(QWidget* parent, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // Save, Discard or Cancel.
    virtual TSaveChoice AskSaveChanges(QWidget* parent, const QString& text) = 0;
    // An open-file dialog for a cover picture; empty when cancelled.
    virtual QString ChooseCoverFile(QWidget* parent) = 0;
    // A folder dialog with its title, starting at start; empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A line of text asked for with a title and a prompt, prefilled with
    // initial; false when cancelled.
    virtual bool AskText(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
                         QString& answer) = 0;
    // Hands a file or web address to the desktop (default player, browser).
    virtual bool OpenWithDesktop(const QString& fileOrUrl) = 0;
};

// The real boxes and dialogs, and QDesktopServices.
class TDesktopWindowServices : public IWindowServices {
public:
    void Information(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    TSaveChoice AskSaveChanges(QWidget* parent, const QString& text) override;
    QString ChooseCoverFile(QWidget* parent) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    bool AskText(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
                 QString& answer) override;
    bool OpenWithDesktop(const QString& fileOrUrl) override;
};

}  // namespace corvane
