#pragma once

// Logging categories of the application shell and the core runtime. Each service declares
// its own category next to its code, named "vovedi.<service>".
//
// Lines whose exact words matter are written with noquote() and one argument, so that
// QDebug adds neither quotes nor blanks:  qCWarning(lcApp).noquote() << text;

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcTheme)
