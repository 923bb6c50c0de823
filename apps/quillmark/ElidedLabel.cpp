#include "ElidedLabel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    setToolTip(full_);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Elide();
}

QSize ElidedLabel::sizeHint() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int most = s ? s->availableGeometry().width() / 3 : 600;
    const int wanted = fontMetrics().horizontalAdvance(full_) + 2 * margin() + 4;
    return {std::min(wanted, most), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("/…/")) * 3, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    Elide();
}

void ElidedLabel::Elide() {
    const int room = std::max(width() - 2 * margin() - 4, 0);
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, room));
}
