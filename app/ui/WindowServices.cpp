/*
 * Implements the window's questions with Qt's modal static dialogs, each titled with the
 * application name, and opens files and addresses through QDesktopServices. Every call blocks
 * until the user answers.
 */
#include "app/ui/WindowServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

#include "app/services/NativePath.h"

namespace corvane {

void TDesktopWindowServices::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

void TDesktopWindowServices::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationName(), text);
}

void TDesktopWindowServices::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationName(), text);
}

bool TDesktopWindowServices::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

TSaveChoice TDesktopWindowServices::AskSaveChanges(QWidget* parent, const QString& text) {
    const auto answer = QMessageBox::warning(parent, QApplication::applicationName(), text,
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    // Any answer other than Save or Discard, such as closing the box, counts as Cancel.
    return answer == QMessageBox::Save ? TSaveChoice::Save
           : answer == QMessageBox::Discard ? TSaveChoice::Discard
                                            : TSaveChoice::Cancel;
}

QString TDesktopWindowServices::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

bool TDesktopWindowServices::AskText(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& initial, QString& answer) {
    bool ok = false;
    // answer is overwritten even when the dialog is cancelled; only the return value tells the two
    // apart.
    answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    return ok;
}

QString TDesktopWindowServices::ChooseCoverFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp)"));
}

bool TDesktopWindowServices::OpenWithDesktop(const QString& fileOrUrl) {
    // A file by its exact bytes (see NativePath.h), percent-encoded.
    const QUrl url = fileOrUrl.contains(QStringLiteral("://"))
                         ? QUrl(fileOrUrl)
                         : QUrl::fromEncoded("file://" + QByteArray::fromStdString(NativePath(fileOrUrl)).toPercentEncoding("/"));
    // False when the desktop could not open the address.
    return QDesktopServices::openUrl(url);
}

}  // namespace corvane
