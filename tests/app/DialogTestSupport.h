// Driving the program's own modal dialogs from a test: a step runs on the
// dialog once its exec() has shown it, from inside that event loop.
#pragma once

#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

namespace corvane::test {

// Runs act on the next modal dialog of type T (once, when it is shown). A
// dialog that never shows leaves act unrun: the test's own checks then fail.
template <typename T>
void WhenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The "OK" or "Cancel" button of a dialog's button box.
inline QPushButton* DialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* button = box->button(which)) return button;
    return nullptr;
}

}  // namespace corvane::test
