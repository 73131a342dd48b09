// The cover box: the picture scaled to fit, centred, keeping its proportions;
// a placeholder while it holds none.
#pragma once

#include <QImage>
#include <QWidget>

namespace corvane {

class TCoverBox : public QWidget {
    Q_OBJECT

public:
    explicit TCoverBox(QWidget* parent = nullptr);

    // Decodes the bytes (the kind is recognised from them); an undecodable
    // picture leaves the box empty and returns false.
    bool ShowPicture(const QByteArray& data);
    void Clear();
    bool HasPicture() const { return !FPicture.isNull(); }
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintPlaceholder(QPainter& painter);

    QImage FPicture;
};

}  // namespace corvane
