#pragma once

// Base of every long-lived service: one signal, changed(), emitted after each change of the
// service's state. QML properties of a service use NOTIFY changed.

#include <QObject>

namespace vovedi {

class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

protected:
    void notifyListeners() { Q_EMIT changed(); }
};

} // namespace vovedi
