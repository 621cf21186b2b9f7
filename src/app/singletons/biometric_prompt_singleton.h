#pragma once

// What the platform's biometric check shows while it waits (drawn by BiometricPromptDialog).

#include "app/app_services.h"
#include "platform/biometric_authenticator.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace vovedi::qml {

struct BiometricPromptSingleton {
    Q_GADGET
    QML_FOREIGN(vovedi::BiometricPrompt)
    QML_NAMED_ELEMENT(BiometricPrompt)
    QML_SINGLETON
public:
    static vovedi::BiometricPrompt *create(QQmlEngine *, QJSEngine *engine)
    {
        vovedi::BiometricPrompt *prompt = &AppServices::of(engine).biometrics().prompt();
        QJSEngine::setObjectOwnership(prompt, QJSEngine::CppOwnership);
        return prompt;
    }
};

} // namespace vovedi::qml
