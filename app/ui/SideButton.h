// A push button in a dialog's column of side buttons: named for tests and
// scripts, and never the dialog's default, so Enter in a list or a field does
// not press it.
#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QString>

namespace corvane {

template <class TOwner, class THandler>
QPushButton* AddSideButton(TOwner* owner, QBoxLayout* column, const char* name, const QString& caption,
                           THandler handler) {
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, owner, handler);
    column->addWidget(button);
    return button;
}

}  // namespace corvane
