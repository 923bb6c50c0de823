// A label for a long path: it shows as much as its width allows, the middle
// elided (the start and the file name stay), and the whole text in its tip.
// It never asks for more room than a third of the screen, so a long job path
// cannot make its window wider than the screen.
#pragma once

#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& FullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Elide();
    QString full_;
};
