#pragma once

// Every logging category of the application, in one place: one per subsystem, named
// "vovedi.<subsystem>", defined in logging.cpp.
//
// Lines whose exact words matter are written with noquote() and one argument, so that
// QDebug adds neither quotes nor blanks:  qCWarning(lcApp).noquote() << text;
//
// The user's own words (messages, replies, transcripts, entries) are private: a line that
// carries them goes to the subsystem's ".content" category, which writes nothing unless it is
// enabled, e.g. QT_LOGGING_RULES="*.content=true" (vovedi-cli --verbose does the same). A line
// without the user's words stays in the subsystem's own category.

#include <QLoggingCategory>

// Application shell and core runtime.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcTheme)

// Platform layers.
Q_DECLARE_LOGGING_CATEGORY(lcSecureStore)
Q_DECLARE_LOGGING_CATEGORY(lcPermissions)
Q_DECLARE_LOGGING_CATEGORY(lcFprintd)
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)
Q_DECLARE_LOGGING_CATEGORY(lcTts)

// Services and screens.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcChat)
Q_DECLARE_LOGGING_CATEGORY(lcChatScreen)
Q_DECLARE_LOGGING_CATEGORY(lcLocalAi)
Q_DECLARE_LOGGING_CATEGORY(lcLearning)
Q_DECLARE_LOGGING_CATEGORY(lcCall)
Q_DECLARE_LOGGING_CATEGORY(lcMeditation)
Q_DECLARE_LOGGING_CATEGORY(lcVoice)
Q_DECLARE_LOGGING_CATEGORY(lcActivity)
Q_DECLARE_LOGGING_CATEGORY(lcMood)
Q_DECLARE_LOGGING_CATEGORY(lcRewards)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcHealth)
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
Q_DECLARE_LOGGING_CATEGORY(lcReminders)

// The user's words, off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcChatContent)
Q_DECLARE_LOGGING_CATEGORY(lcCallContent)

namespace vovedi {

// The filter rule that turns every ".content" category on, for QLoggingCategory::setFilterRules.
inline constexpr auto kUserContentLoggingRule = "*.content=true";

} // namespace vovedi
