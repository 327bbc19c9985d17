#include "ui/alertlabel.h"

#include <QAccessibleWidget>

namespace {

// Assistive technology announces an alert as it is shown, which a plain label it never does.
class AlertAccessible final : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    if (className == QLatin1String("AlertLabel") && object && object->isWidgetType())
        return new AlertAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

AlertLabel::AlertLabel(QWidget *parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
}

void AlertLabel::setAlert(const QString &text) {
    if (text == this->text() && isVisible() == !text.isEmpty())
        return;
    setText(text);
    setVisible(!text.isEmpty());
    if (text.isEmpty() || !QAccessible::isActive())
        return;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
